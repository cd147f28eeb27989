// An output file written under a temporary name and renamed into place only when
// complete, so a failed or interrupted run never leaves a truncated result. A device or
// a named pipe (/dev/null, NUL, a FIFO) is written in place: renaming over it would
// replace it with a file. A symbolic link is written through: its target is replaced.
#pragma once

#include <string>

namespace filterhost {

/// Whether `path` names something other than a file to be made: an existing device or
/// named pipe ("NUL" on Windows).
bool IsDevice(const std::string& path);

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  ///< removes the temporary file unless Commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Where to write: a temporary name beside the final one, or the device itself.
    const std::string& temporaryPath() const { return temporary_; }
    /// `message` with the temporary name at its start given as the final one: what the user asked for.
    std::string ShownName(const std::string& message) const;
    /// Throws FrameIoError when Commit could not put the file in place: its name is taken by
    /// a folder. Lets several files that belong together be checked before the first moves.
    void CheckTarget() const;
    /// Renames the temporary file to the final name. Throws FrameIoError, keeping the finished
    /// file under its temporary name (named in the message) when the rename fails.
    void Commit();

private:
    std::string path_;       // as given, for messages
    std::string target_;     // the file replaced: path_, or where its links lead
    std::string temporary_;  // beside target_, so that the rename stays on one file system
    bool committed_ = false;
};

}  // namespace filterhost

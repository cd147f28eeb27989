// An output file written under a temporary name and renamed into place only when
// complete, so a failed or interrupted run never leaves a truncated result.
#pragma once

#include <string>

namespace runner {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  ///< removes the temporary file unless Commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    /// Renames the temporary file to the final name. Throws FrameIoError.
    void Commit();

private:
    std::string path_, temporary_;
    bool committed_ = false;
};

}  // namespace runner

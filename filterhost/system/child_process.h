// A program started with a pipe to its stdin or from its stdout, and its stderr
// kept in a temporary file (gone with us) so a failure can be reported with its last lines.
// posix_spawn in posix/child_process.cpp, CreateProcess in win/child_process.cpp; what does
// not depend on the platform in child_process.cpp.
#pragma once

#include <string>
#include <vector>

namespace filterhost {

class ChildProcess {
public:
    enum class Pipe { kToStdin, kFromStdout };

    /// Starts `arguments[0]` (searched on PATH; on Windows beside the program first) in its own process group, so a Ctrl-C
    /// reaches us and we end it. Throws FrameIoError when it cannot be started;
    /// `missingHint` is added to the message when the program is not found.
    ChildProcess(const std::vector<std::string>& arguments, Pipe pipe, const std::string& missingHint);
    /// Ends a child still running and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Our end of the pipe as a file descriptor (the C runtime's on Windows); -1 once closed.
    int fd() const { return fd_; }
    /// Closes our end of the pipe (the child sees the end of its input).
    void ClosePipe();
    /// Closes our end, waits and returns the exit status (128 + signal when killed). Throws
    /// Interrupted, having ended the child, when SIGINT or SIGTERM (Ctrl-C) comes meanwhile.
    int Wait();
    /// Ends the child now (killed if it has not ended within 2 s) and waits for it.
    void Terminate();
    /// The last `lines` non-empty lines the child wrote to stderr, joined with " | ".
    std::string ErrorTail(int lines = 3);
    /// Everything the child has written to stderr so far.
    std::string ErrorText();
    /// Everything the child writes to stdout (Pipe::kFromStdout) until it ends. Throws
    /// Interrupted when SIGINT or SIGTERM comes meanwhile (POSIX).
    std::string ReadAll();
    /// Appends what the child has written to stdout so far (waiting for some); false at its end.
    bool ReadSome(std::string& text);

private:
    int fd_ = -1;
    bool waited_ = false;
    int status_ = 0;
#if defined(_WIN32)
    void Reap();  ///< waits for the ended child and keeps its status
    void* process_ = nullptr;  // HANDLE
    void* errorFile_ = nullptr;
#else
    void Ended(long long ended, int status);  ///< keeps waitpid's result
    long long pid_ = -1;
    int errorFile_ = -1;
#endif
};

/// Joins the last `lines` non-empty lines of `text` with " | ".
std::string LastLines(const std::string& text, int lines);

}  // namespace filterhost

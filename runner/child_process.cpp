/*
 * Starts one child process with a single pipe that either feeds its stdin or reads its stdout, and
 * sends its stderr (and its stdout, when we feed stdin) into an unnamed temporary file. The
 * constructor spawns the child and keeps our pipe end in fd_. ReadAll drains that end, Wait closes
 * it and collects the exit status, and ErrorTail rereads the temporary file to quote the child's
 * last messages. Terminate asks a running child to end and collects it, and the destructor calls
 * it. waited_ makes sure the exit status is collected only once. The Windows and POSIX builds
 * share LastLines and ReadAll and differ in everything else.
 */
#include "runner/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runner/frame_io.h"
#include "runner/signals.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace runner {
namespace {

constexpr int kTerminateGraceMs = 2000;  // for the child to end after being asked to

}  // namespace

std::string LastLines(const std::string& text, int lines) {
    std::vector<std::string> kept;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) kept.push_back(line);
        start = end + 1;
    }
    std::string tail;
    const size_t from = kept.size() > static_cast<size_t>(lines) ? kept.size() - static_cast<size_t>(lines) : 0;
    for (size_t i = from; i < kept.size(); ++i) tail += (tail.empty() ? "" : " | ") + kept[i];
    return tail;
}

// Reads our pipe end until end of file or a read error and returns everything read. When the pipe
// is already closed (fd_ below 0), it returns an empty string at once.
std::string ChildProcess::ReadAll() {
    std::string text;
    char buffer[4096];
    for (;;) {
#if defined(_WIN32)
        const int got = fd_ < 0 ? 0 : _read(fd_, buffer, sizeof buffer);
#else
        const ssize_t got = fd_ < 0 ? 0 : read(fd_, buffer, sizeof buffer);
        // A signal interrupted the read: ThrowIfStopped leaves on a stop request, and otherwise
        // the read is retried.
        if (got < 0 && errno == EINTR) {
            ThrowIfStopped();  // the caller's end of the child terminates it
            continue;
        }
#endif
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

#if defined(_WIN32)

namespace {

// Quotes one argument so the child's C runtime splits the command line back into the same words.
std::string QuoteArgument(const std::string& argument) {
    // A word with no space, tab or quote passes unchanged. An empty word is still quoted as "", or
    // it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        // Backslashes are counted rather than copied, because how many to write depends on what
        // follows them.
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1 so the quote stays literal; before any other
        // character they stay n. So x followed by one backslash and a quote becomes quote, x,
        // three backslashes, quote, quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
    return message;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, Pipe pipe, const std::string& missingHint) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    char folder[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "fho", 0, name))
        throw FrameIoError("cannot create a temporary file for ffmpeg's messages");
    // The file is inheritable so the child can write to it, and it is deleted when its last handle
    // closes.
    HANDLE errorFile = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (errorFile == INVALID_HANDLE_VALUE) throw FrameIoError(std::string(name) + ": cannot create a temporary file");
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) {
        CloseHandle(errorFile);
        throw FrameIoError("cannot create a pipe: " + SystemMessage(GetLastError()));
    }
    HANDLE ourEnd = pipe == Pipe::kToStdin ? writeEnd : readEnd;
    HANDLE childEnd = pipe == Pipe::kToStdin ? readEnd : writeEnd;
    // If the child inherited our end, closing ours would not end the child's input.
    SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipe == Pipe::kToStdin ? childEnd : nul;
    // When we feed stdin, the child's stdout joins its stderr in the temporary file.
    startup.hStdOutput = pipe == Pipe::kFromStdout ? childEnd : errorFile;
    startup.hStdError = errorFile;
    std::string commandLine;
    for (const std::string& a : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += QuoteArgument(a);
    }
    PROCESS_INFORMATION process{};
    // A new process group: Ctrl-C reaches us, and we end the child.
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                       nullptr, nullptr, &startup, &process);
    // Read at once, before the CloseHandle calls below can change the last error.
    const DWORD error = GetLastError();
    // The parent's copy of the child's end is closed whether or not the start succeeded, so each
    // side sees end of file once the other lets go.
    CloseHandle(childEnd);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        CloseHandle(ourEnd);
        CloseHandle(errorFile);
        throw FrameIoError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                               ? arguments.front() + " not found on PATH" + missingHint
                               : "cannot start " + arguments.front() + ": " + SystemMessage(error));
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    errorFile_ = errorFile;
    // Wraps our pipe end in a C runtime descriptor so ReadAll can use _read; the descriptor then
    // owns the handle, and _close releases it.
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(ourEnd), _O_BINARY | (pipe == Pipe::kToStdin ? 0 : _O_RDONLY));
}

ChildProcess::~ChildProcess() {
    Terminate();
    if (process_) CloseHandle(static_cast<HANDLE>(process_));
    if (errorFile_) CloseHandle(static_cast<HANDLE>(errorFile_));
}

void ChildProcess::ClosePipe() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

// Closing our end first lets a child that reads stdin see end of file and finish.
int ChildProcess::Wait() {
    ClosePipe();
    if (!waited_) {
        // Ctrl-C reaches only us (the child has a process group of its own): look for it meanwhile.
        while (WaitForSingleObject(static_cast<HANDLE>(process_), 100) == WAIT_TIMEOUT) {
            if (StopSignal() == 0) continue;
            Terminate();
            ThrowIfStopped();
        }
        Reap();
    }
    return status_;
}

void ChildProcess::Reap() {
    WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
    status_ = static_cast<int>(code);
    waited_ = true;
}

void ChildProcess::Terminate() {
    // Does nothing once the status has been collected, so the destructor may safely follow Wait or
    // an earlier Terminate.
    if (!process_ || waited_) return;
    ClosePipe();
    TerminateProcess(static_cast<HANDLE>(process_), 1);
    Reap();
}

std::string ChildProcess::ErrorTail(int lines) {
    std::string text;
    char buffer[4096];
    SetFilePointer(static_cast<HANDLE>(errorFile_), 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    while (ReadFile(static_cast<HANDLE>(errorFile_), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return LastLines(text, lines);
}

#else

namespace {

// Creates the unnamed stderr file in TMPDIR, or in /tmp when TMPDIR is unset or empty; mkostemp
// replaces the XXXXXX.
int TemporaryErrorFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/filterhost-stderr-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw FrameIoError("cannot create a temporary file in " + name.substr(0, name.rfind('/')) + ": " + std::strerror(errno));
    unlink(name.c_str());  // gone from the folder at once; the descriptor keeps it readable
    return fd;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, Pipe pipe, const std::string& missingHint) {
    errorFile_ = TemporaryErrorFile();
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the child, except where dup2 below places one on stdin
    // or stdout, because a dup2 target does not keep the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        close(errorFile_);
        throw FrameIoError(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    const int childEnd = pipe == Pipe::kToStdin ? ends[0] : ends[1];
    const int ourEnd = pipe == Pipe::kToStdin ? ends[1] : ends[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, pipe == Pipe::kToStdin ? 0 : 1);
    if (pipe == Pipe::kToStdin) posix_spawn_file_actions_adddup2(&actions, errorFile_, 1);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorFile_, 2);
    // Default signal handling whatever ours is, and a process group of its own: a Ctrl-C
    // on the terminal reaches us only, and we end the child after our own clean-up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    // Dispositions we ignore would stay ignored in the child across exec, so these three are reset
    // to default and the signal mask is cleared.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 makes the child the leader of a new group numbered by its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(childEnd);
    if (error != 0) {
        close(ourEnd);
        close(errorFile_);
        throw FrameIoError(error == ENOENT ? arguments.front() + " not found on PATH" + missingHint
                                           : "cannot start " + arguments.front() + ": " + std::strerror(error));
    }
    pid_ = pid;
    fd_ = ourEnd;
}

ChildProcess::~ChildProcess() {
    Terminate();
    if (errorFile_ >= 0) close(errorFile_);
}

void ChildProcess::ClosePipe() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int ChildProcess::Wait() {
    ClosePipe();
    if (!waited_ && pid_ > 0) {
        int status = 0;
        pid_t ended;
        // Retries after a signal; only a pending stop request ends the wait, by terminating the
        // child and throwing.
        while ((ended = waitpid(static_cast<pid_t>(pid_), &status, 0)) < 0 && errno == EINTR) {
            if (StopSignal() == 0) continue;
            Terminate();
            ThrowIfStopped();
        }
        Ended(ended, status);
    }
    return status_;
}

void ChildProcess::Ended(long long ended, int status) {
    // Gives the exit code for a child that exited, 128 plus the signal number for one ended by a
    // signal (SIGKILL, 9, gives 137), and 127 when waitpid failed.
    status_ = ended < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    waited_ = true;
}

void ChildProcess::Terminate() {
    if (pid_ <= 0 || waited_) return;
    ClosePipe();
    const pid_t pid = static_cast<pid_t>(pid_);
    kill(pid, SIGTERM);
    // A child that does not end on SIGTERM (stuck in a blocking call) is killed after a
    // grace period: it must not keep us waiting, nor outlive us.
    int status = 0;
    pid_t ended = 0;
    // Polls every 2 ms, about 1000 times within the 2000 ms grace, counting only sleep time.
    for (int waitedMs = 0; waitedMs < kTerminateGraceMs; waitedMs += 2) {
        ended = waitpid(pid, &status, WNOHANG);
        // Stops when the child has been collected, or on a waitpid error other than an
        // interruption; that error reaches Ended as 127.
        if (ended > 0 || (ended < 0 && errno != EINTR)) break;
        ended = 0;
        usleep(2000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    Ended(ended, status);
}

std::string ChildProcess::ErrorTail(int lines) {
    std::string text;
    char buffer[4096];
    // pread at the growing offset reads from the start without moving the file offset the child's
    // stderr shares, so later writes still land at the end.
    for (ssize_t got; (got = pread(errorFile_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return LastLines(text, lines);
}

#endif

}  // namespace runner

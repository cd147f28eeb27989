/*
 * Starts a child with posix_spawnp, putting one end of a pipe on its stdin or stdout and an
 * unlinked temporary file on its stderr. The constructor leaves the object owning the pipe's other
 * end and the file. Wait, Terminate and the destructor reap the child once: Ended records the
 * status and sets waited_, so later calls return early. ErrorText reads the file at explicit
 * offsets, so it can be called any number of times while the child is still writing.
 */
#include "filterhost/system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filterhost/system/errors.h"
#include "filterhost/system/signals.h"

extern char** environ;

namespace filterhost {

namespace {

constexpr int kTerminateGraceMs = 2000;  // for the child to end after being asked to

// $TMPDIR is used when set and non-empty, else /tmp; mkostemp replaces the XXXXXX in the string
// itself, and O_CLOEXEC keeps the descriptor from being inherited except where a dup2 places it.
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
    // Both ends are close-on-exec; the dup2 file actions below copy the child's end onto 0 or 1,
    // and the copy does not keep that flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        close(errorFile_);
        throw FrameIoError(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    const int childEnd = pipe == Pipe::kToStdin ? ends[0] : ends[1];
    const int ourEnd = pipe == Pipe::kToStdin ? ends[1] : ends[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, pipe == Pipe::kToStdin ? 0 : 1);
    // When we feed the child's stdin, its stdout goes to the same file as its stderr; when we read
    // its stdout, its stdin is /dev/null.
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
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A group id of 0 makes the child the leader of a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    // posix_spawnp takes char* const[]; the strings in arguments outlive the call.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The spawned child holds its own copy of this end, so closing ours means end of file reaches
    // the reader only when the writer's last copy closes.
    close(childEnd);
    if (error != 0) {
        close(ourEnd);
        close(errorFile_);
        // posix_spawnp reports ENOENT when the program is not found on PATH, and only then is
        // missingHint added.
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
        // Interrupted waits are retried unless a stop signal arrived; then the child is ended and
        // ThrowIfStopped leaves the function.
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
    // A failed waitpid gives 127, a normal exit gives its exit code, and a signal gives 128 plus
    // its number; for example SIGKILL (9) gives 137.
    status_ = ended < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    waited_ = true;
}

void ChildProcess::Terminate() {
    // Does nothing when no child was started or it has been reaped already, so the destructor
    // after Wait only closes the error file.
    if (pid_ <= 0 || waited_) return;
    // Closing our end first lets a child blocked on the pipe see the end of its input, or a broken
    // pipe.
    ClosePipe();
    const pid_t pid = static_cast<pid_t>(pid_);
    kill(pid, SIGTERM);
    // A child that does not end on SIGTERM (stuck in a blocking call) is killed after a
    // grace period: it must not keep us waiting, nor outlive us.
    int status = 0;
    pid_t ended = 0;
    // Polls every 2 ms, counting only the sleeps toward the grace period, so there are at most
    // 1000 polls; a waitpid error other than EINTR ends the loop with ended < 0, which Ended turns
    // into 127.
    for (int waitedMs = 0; waitedMs < kTerminateGraceMs; waitedMs += 2) {
        ended = waitpid(pid, &status, WNOHANG);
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

std::string ChildProcess::ErrorText() {
    std::string text;
    char buffer[4096];
    // pread at text.size() starts from the file's beginning and continues from what was already
    // read, whatever offset the child's writes have moved the shared descriptor to; it stops at
    // the end or on an error.
    for (ssize_t got; (got = pread(errorFile_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

bool ChildProcess::ReadSome(std::string& text) {
    char buffer[4096];
    for (;;) {
        // A closed pipe counts as the end of the output.
        const ssize_t got = fd_ < 0 ? 0 : read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            ThrowIfStopped();  // the caller's end of the child terminates it
            continue;
        }
        // Zero bytes is the end of the child's output; any read error other than EINTR also ends
        // reading with false.
        if (got <= 0) return false;
        text.append(buffer, static_cast<size_t>(got));
        return true;
    }
}

}  // namespace filterhost

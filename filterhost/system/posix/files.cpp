/*
 * POSIX versions of the host's file and terminal helpers. Most are thin wrappers over system
 * calls. TransferRows moves rows with scatter/gather calls. RegularFileIdentity tells files apart
 * by device and inode.
 */
#include "filterhost/system/files.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filterhost/system/errors.h"
#include "filterhost/system/signals.h"

#if !defined(IOV_MAX)
// The value used where the headers do not define IOV_MAX; each readv, writev or preadv call takes
// at most this many rows.
#define IOV_MAX 1024
#endif

namespace filterhost {

// O_CLOEXEC keeps spawned children from inheriting the descriptor; 0666 applies, less the umask,
// only when flags include O_CREAT.
int OpenFile(const char* path, int flags) { return open(path, flags | O_CLOEXEC, 0666); }
int CloseFile(int fd) { return close(fd); }
long long Seek(int fd, long long offset, int whence) { return lseek(fd, offset, whence); }
bool RegularFileSize(int fd, long long& size) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = info.st_size;
    return true;
}
const bool kPositionalReads = true;

size_t TransferRows(int fd, char* const* rows, size_t count, size_t rowBytes, bool reading, long long offset) {
    size_t moved = 0;
    // One readv / writev per IOV_MAX rows; the kernel copies between the pipe or file and the rows.
    thread_local std::vector<iovec> parts;
    parts.resize(count);
    for (size_t y = 0; y < count; ++y) parts[y] = {rows[y], rowBytes};
    const size_t limit = static_cast<size_t>(IOV_MAX);
    for (size_t first = 0; first < count;) {
        const int batch = static_cast<int>(std::min(count - first, limit));
        const ssize_t got = !reading      ? writev(fd, &parts[first], batch)
                            : offset >= 0 ? preadv(fd, &parts[first], batch, static_cast<off_t>(offset) + static_cast<off_t>(moved))
                                          : readv(fd, &parts[first], batch);
        if (got < 0) {
            if (errno == EINTR) {
                ThrowIfStopped();
                continue;
            }
            throw FrameIoError(std::string(reading ? "read error: " : "write error: ") + std::strerror(errno));
        }
        // Zero bytes means the end of the file or pipe, and the count so far is returned short.
        if (got == 0) return moved;
        moved += static_cast<size_t>(got);
        // Skips the rows that are complete, then moves the start of a row that was cut. With
        // rowBytes 100 and got 250, rows 0 and 1 are done, and row 2 is left with 50 bytes
        // starting 50 bytes in.
        for (size_t left = static_cast<size_t>(got); left > 0;) {
            iovec& part = parts[first];
            if (left < part.iov_len) {
                part.iov_base = static_cast<char*>(part.iov_base) + left;
                part.iov_len -= left;
                break;
            }
            left -= part.iov_len;
            ++first;
        }
    }
    return moved;
}

void UseBinaryStdio() {}
bool StderrIsTerminal() { return isatty(2) != 0; }
int StderrColumns() {
    winsize size{};
    // A width of 0 means the terminal did not give one; a $COLUMNS that is not a positive number
    // gives 0 from atoi, which falls back to 80.
    if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    const int fromEnvironment = columns ? std::atoi(columns) : 0;
    return fromEnvironment > 0 ? fromEnvironment : 80;
}
bool StdinIsTerminal() { return isatty(0) != 0; }
int ProcessId() { return static_cast<int>(getpid()); }
bool IsReservedDeviceName(const std::string&) { return false; }

bool RegularFileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    // stat follows links, so a link and its target get one identity.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    identity.volume = static_cast<unsigned long long>(info.st_dev);
    identity.index = static_cast<unsigned long long>(info.st_ino);
    return true;
}

}  // namespace filterhost

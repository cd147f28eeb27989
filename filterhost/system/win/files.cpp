/*
 * Windows versions of the file and console helpers, built on the C runtime's descriptor calls,
 * with UTF-8 paths turned into wide ones before they reach the system. Files open in binary mode
 * and are not inherited by child processes. TransferRows moves a whole frame of rows in one call
 * through a buffer kept per thread, because the C runtime has no gathering read or write. The
 * console helpers report the console window's width and whether stdin or stderr is a console, and
 * file identity comes from the volume serial number and the file index.
 */
#include "filterhost/system/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filterhost/system/errors.h"
#include "filterhost/system/signals.h"
#include "plugin_host/system/win/utf16.h"

namespace filterhost {

// _O_NOINHERIT keeps the descriptor out of child processes; the permission bits count only when
// _O_CREAT makes a new file.
int OpenFile(const char* path, int flags) {
    return _wopen(plugin_host::Utf16(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
int CloseFile(int fd) { return _close(fd); }
long long Seek(int fd, long long offset, int whence) { return _lseeki64(fd, offset, whence); }
// Gives false for pipes, devices or a failed fstat, and then leaves size unchanged.
bool RegularFileSize(int fd, long long& size) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
    size = info.st_size;
    return true;
}
const bool kPositionalReads = false;

// Returns the bytes moved, where a short count means a zero-length read or write ended the loop;
// the read rows are filled only when the whole frame arrived. Example: 1080 rows of 7680 bytes
// move as one 8294400-byte transfer.
size_t TransferRows(int fd, char* const* rows, size_t count, size_t rowBytes, bool reading, long long offset) {
    size_t moved = 0;
    // The C runtime has no readv: whole frames through one reused buffer, one flip copy.
    thread_local std::vector<char> staging;
    const size_t frameBytes = rowBytes * count;
    staging.resize(frameBytes);
    if (!reading)
        for (size_t y = 0; y < count; ++y) std::memcpy(staging.data() + y * rowBytes, rows[y], rowBytes);
    // A negative offset keeps the current position.
    if (offset >= 0 && _lseeki64(fd, offset, SEEK_SET) < 0)  // one reader at a time here
        throw FrameIoError(std::string("read error: ") + std::strerror(errno));
    while (moved < frameBytes) {
        // Chunks of at most 1 GiB fit both the unsigned count and the int result of _read and
        // _write.
        const unsigned part = static_cast<unsigned>(std::min<size_t>(frameBytes - moved, 1u << 30));
        const int got = reading ? _read(fd, staging.data() + moved, part) : _write(fd, staging.data() + moved, part);
        if (got < 0) {
            // An error that follows a stop request is reported as Interrupted, not as a read or
            // write error.
            ThrowIfStopped();
            throw FrameIoError(std::string(reading ? "read error: " : "write error: ") + std::strerror(errno));
        }
        if (got == 0) break;
        moved += static_cast<size_t>(got);
    }
    if (reading && moved == frameBytes)
        for (size_t y = 0; y < count; ++y) std::memcpy(rows[y], staging.data() + y * rowBytes, rowBytes);
    return moved;
}

void UseBinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
// Uses the console window's width first, then a positive COLUMNS, else 80; a window spanning
// columns 0 to 119 gives 120.
int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    const char* columns = std::getenv("COLUMNS");
    const int fromEnvironment = columns ? std::atoi(columns) : 0;
    return fromEnvironment > 0 ? fromEnvironment : 80;
}
// _isatty is true for any character device, NUL included: only a console answers GetConsoleMode.
bool StdinIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
int ProcessId() { return _getpid(); }
// Only the last path component counts, case-folded: "C:/out/Nul" matches; with no separator, npos
// + 1 wraps to 0 and the whole path is taken.
bool IsReservedDeviceName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\:") + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "nul" || name == "con";
}

// The file's own numbers, not its name: a hard link, a mapped drive or another spelling of the
// path gives the same pair.
bool RegularFileIdentity(const std::string& path, FileIdentity& identity) {
    // Access 0 with backup semantics opens folders too, without reading anything; the directory
    // attribute below then turns them down.
    const HANDLE file = CreateFileW(plugin_host::Utf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(file);
    if (!regular) return false;
    identity.volume = info.dwVolumeSerialNumber;
    // The file index comes in two 32-bit halves, joined here into one 64-bit number.
    identity.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace filterhost

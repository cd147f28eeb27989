// Files, descriptors and the console as the host uses them; one implementation for POSIX
// (posix/files.cpp) and one for Windows' C runtime (win/files.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace filterhost {

/// Opens `path` with open()'s `flags` (binary, not inherited by children); -1 and errno on failure.
int OpenFile(const char* path, int flags);
int CloseFile(int fd);
/// lseek with 64-bit offsets.
long long Seek(int fd, long long offset, int whence);
/// True with the size when `fd` is a regular file.
bool RegularFileSize(int fd, long long& size);
/// Whether TransferRows can read at an offset without moving the file position, so that
/// several threads may read one descriptor (POSIX yes; the C runtime has no positional reads).
extern const bool kPositionalReads;

/// Moves `count` rows of `rowBytes` each between `fd` and memory, in the order given,
/// reading from byte `offset` on when it is not negative. Returns the bytes moved, fewer only
/// when a read meets the end. Throws FrameIoError, or Interrupted when a stop signal breaks a
/// blocked call.
size_t TransferRows(int fd, char* const* rows, size_t count, size_t rowBytes, bool reading, long long offset);

/// Switches stdin/stdout to binary mode where the platform distinguishes it.
void UseBinaryStdio();
/// Whether stderr is a terminal (a progress line is drawn only there).
bool StderrIsTerminal();
/// The width in columns of the terminal stderr writes to: asked of the terminal, else
/// $COLUMNS, else 80.
int StderrColumns();
/// Whether stdin is a terminal (a question may be asked there).
bool StdinIsTerminal();
/// This process's id.
int ProcessId();
/// Whether the last part of `path` names a device by name alone (Windows' NUL and CON).
bool IsReservedDeviceName(const std::string& path);

/// What makes two names one file, whatever the names: device and inode (POSIX), volume serial
/// number and file index (Windows).
struct FileIdentity {
    unsigned long long volume = 0, index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
    bool operator<(const FileIdentity& other) const {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};
/// The identity of `path` (links followed) when it names an existing regular file; false for
/// anything else (missing, a folder, a device, a pipe).
bool RegularFileIdentity(const std::string& path, FileIdentity& identity);

}  // namespace filterhost

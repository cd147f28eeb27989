#include "filterhost/system/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "filterhost/system/errors.h"
#include "filterhost/system/program_folder.h"
#include "filterhost/system/signals.h"
#include "plugin_host/system/win/utf16.h"

namespace filterhost {

namespace {

// Quotes one argument so the child's C runtime splits the command line back into the same words.
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// In the user's language, as UTF-8 like the rest of what filterhost prints.
std::string SystemMessage(DWORD error) {
    wchar_t text[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 256, nullptr);
    std::string message = plugin_host::Utf8(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
    return message;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, Pipe pipe, const std::string& missingHint) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Wide names throughout: the temporary folder lies under the user's name, which may be outside
    // the ANSI code page as any file name may.
    wchar_t folder[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"fho", 0, name))
        throw FrameIoError("cannot create a temporary file for ffmpeg's messages");
    HANDLE errorFile = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (errorFile == INVALID_HANDLE_VALUE) throw FrameIoError(plugin_host::Utf8(name) + ": cannot create a temporary file");
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) {
        CloseHandle(errorFile);
        throw FrameIoError("cannot create a pipe: " + SystemMessage(GetLastError()));
    }
    HANDLE ourEnd = pipe == Pipe::kToStdin ? writeEnd : readEnd;
    HANDLE childEnd = pipe == Pipe::kToStdin ? readEnd : writeEnd;
    SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
    // The child reads nothing unless it reads our pipe: NUL, which must open.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        CloseHandle(errorFile);
        throw FrameIoError("cannot open NUL for " + arguments.front() + "'s input: " + SystemMessage(error));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipe == Pipe::kToStdin ? childEnd : nul;
    startup.hStdOutput = pipe == Pipe::kFromStdout ? childEnd : errorFile;
    startup.hStdError = errorFile;
    std::string commandLine;
    for (const std::string& a : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += QuoteArgument(a);
    }
    // A UTF-16 command line: names outside the ANSI code page reach the child whole (ffmpeg
    // takes its arguments from the wide command line).
    std::wstring wideCommandLine = plugin_host::Utf16(commandLine);
    PROCESS_INFORMATION process{};
    // A new process group: Ctrl-C reaches us, and we end the child.
    // With no application name, Windows looks beside filterhost.exe first, then on PATH.
    const BOOL started = CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    CloseHandle(childEnd);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(ourEnd);
        CloseHandle(errorFile);
        throw FrameIoError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                               ? arguments.front() + ".exe not found beside filterhost.exe (in " + ProgramFolder() +
                                     ") nor on PATH" + missingHint
                               : "cannot start " + arguments.front() + ": " + SystemMessage(error));
    }
    CloseHandle(process.hThread);
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(ourEnd), _O_BINARY | (pipe == Pipe::kToStdin ? 0 : _O_RDONLY));
    if (fd_ < 0) {  // no descriptor for our end: the child is stopped, and nothing is left open
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(ourEnd);
        CloseHandle(errorFile);
        throw FrameIoError("cannot use the pipe to " + arguments.front());
    }
    process_ = process.hProcess;
    errorFile_ = errorFile;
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
    if (!process_ || waited_) return;
    ClosePipe();
    TerminateProcess(static_cast<HANDLE>(process_), 1);
    Reap();
}

std::string ChildProcess::ErrorText() {
    std::string text;
    char buffer[4096];
    SetFilePointer(static_cast<HANDLE>(errorFile_), 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    while (ReadFile(static_cast<HANDLE>(errorFile_), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

bool ChildProcess::ReadSome(std::string& text) {
    char buffer[4096];
    const int got = fd_ < 0 ? 0 : _read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    text.append(buffer, static_cast<size_t>(got));
    return true;
}

}  // namespace filterhost

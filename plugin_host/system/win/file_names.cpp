/*
 * Converts text between UTF-8 and UTF-16 for Windows' wide functions, and opens files through
 * _wfopen, so both the name and the mode go through the conversion.
 */
#include "plugin_host/system/file_names.h"

#include <windows.h>

#include "plugin_host/system/win/utf16.h"

namespace plugin_host {

std::wstring Utf16(const std::string& utf8) {
    // The first call passes no buffer and returns the needed length in wide characters; the second
    // call fills a string of exactly that size.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& utf16) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::FILE* OpenNamedFile(const std::string& path, const char* mode) {
    return _wfopen(Utf16(path).c_str(), Utf16(mode).c_str());
}

}  // namespace plugin_host

/*
 * Takes the program's wide path from GetModuleFileNameW, converts it to UTF-8 and keeps it up to
 * the last slash or backslash.
 */
#include "filterhost/system/program_folder.h"

#include <windows.h>

#include "plugin_host/system/win/utf16.h"

namespace filterhost {

std::string ProgramFolder() {
    std::wstring wide(32768, L'\0');  // the longest path Windows has
    // A failure returns 0, and the empty path then gives ".".
    wide.resize(GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size())));
    const std::string path = plugin_host::Utf8(wide);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace filterhost

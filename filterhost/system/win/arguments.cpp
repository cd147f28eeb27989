#include "filterhost/system/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "plugin_host/system/win/utf16.h"

namespace filterhost {

// The wide command line, split as the C runtime splits it, and each word as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return {argv + 1, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(plugin_host::Utf8(words[i]));
    LocalFree(words);
    return arguments;
}

}  // namespace filterhost

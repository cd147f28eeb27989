#include "filterhost/system/plugin_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace filterhost {

std::string PluginTextToUtf8(const std::string& text) {
    // ASCII needs no conversion: the common case, and the same bytes in both.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) return text;
    const int wideLength = MultiByteToWideChar(kPluginCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(kPluginCodePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {
UINT g_consoleCodePage = 0;
}  // namespace

void ShowUtf8OnConsole() {
    // The console's code page outlives the program: give the user's back at exit.
    g_consoleCodePage = GetConsoleOutputCP();
    if (g_consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { SetConsoleOutputCP(g_consoleCodePage); });
}

}  // namespace filterhost

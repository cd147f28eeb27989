#include "runner/plugin_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace runner {

std::string PluginTextToUtf8(const std::string& text) {
    // ASCII needs no conversion: the common case, and the same bytes in both.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) return text;
#if defined(_WIN32)
    const int wideLength = MultiByteToWideChar(kPluginCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(kPluginCodePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
#else
    static const std::string kName = "CP" + std::to_string(kPluginCodePage);
    iconv_t converter = iconv_open("UTF-8", kName.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;  // no such converter: the bytes as they are
    std::string utf8;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, out);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            utf8 += "\xEF\xBF\xBD";  // a byte the code page does not define (0x98)
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return utf8;
#endif
}

#if defined(_WIN32)
namespace {
UINT g_consoleCodePage = 0;
}  // namespace
#endif

void ShowUtf8OnConsole() {
#if defined(_WIN32)
    // The console's code page outlives the program: give the user's back at exit.
    g_consoleCodePage = GetConsoleOutputCP();
    if (g_consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { SetConsoleOutputCP(g_consoleCodePage); });
#endif
}

}  // namespace runner

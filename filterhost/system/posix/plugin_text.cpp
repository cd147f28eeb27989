#include "filterhost/system/plugin_text.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>

namespace filterhost {

std::string PluginTextToUtf8(const std::string& text) {
    // ASCII needs no conversion: the common case, and the same bytes in both.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) return text;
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
}

void ShowUtf8OnConsole() {}  // terminals here take UTF-8 as they are

}  // namespace filterhost

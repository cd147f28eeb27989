// Any output or input name: what kind of media it names, and for a PNG sequence the name of
// a frame, which must keep the text around the number and hold the number itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_plugins.h"
#include "filterhost/frames/media.h"
#include "filterhost/system/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    long long number = 0;
    std::memcpy(&number, data, sizeof number);
    if (number < 0) number = -(number + 1);
    const std::string pattern(reinterpret_cast<const char*>(data + 8), size - 8);
    if (pattern.find('\0') != std::string::npos) return 0;  // no such file name
    // A name that is also a device (/dev/...) would be looked at on this machine; skip those.
    if (pattern.rfind("/dev/", 0) == 0) return 0;

    const filterhost::MediaKind kind = filterhost::KindOf(pattern);
    std::string name;
    try {
        name = filterhost::SequenceName(pattern, number);
    } catch (const filterhost::UsageError&) {
        return 0;  // a number wider than file names take
    }
    if (kind != filterhost::MediaKind::kPngSequence) {
        // One picture is written under its own name (raw and video outputs never take a number).
        if (kind == filterhost::MediaKind::kPng && name != pattern)
            fuzz::Fail("a single picture's name changed: " + pattern + " -> " + name);
        return 0;
    }
    const size_t percent = pattern.find('%');
    const size_t end = pattern.find('d', percent) + 1;
    const std::string digits = std::to_string(number);
    const std::string prefix = pattern.substr(0, percent), suffix = pattern.substr(end);
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        fuzz::Fail("the text around the number changed: " + pattern + " -> " + name);
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const bool endsWithNumber =
        middle.size() >= digits.size() && middle.compare(middle.size() - digits.size(), digits.size(), digits) == 0;
    const std::string padding = endsWithNumber ? middle.substr(0, middle.size() - digits.size()) : "";
    const bool padded = padding.find_first_not_of('0') == std::string::npos ||
                        padding.find_first_not_of(' ') == std::string::npos;
    if (!endsWithNumber || !padded)
        fuzz::Fail("the number is not in the name: " + pattern + " -> " + name);
    return 0;
}

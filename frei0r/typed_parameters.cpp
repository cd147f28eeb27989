/*
 * Converts between integer settings and frei0r's 0-to-1 values. An integer in low..high maps
 * linearly to a fraction and back to the nearest integer. A packed colour reference splits into
 * three float channels, and each channel is rebuilt by IntegerFromUnit over 0..255.
 */
#include "frei0r/typed_parameters.h"

#include <algorithm>
#include <cmath>

namespace frei0r_module {

double UnitFromInteger(int32_t value, int32_t low, int32_t high) {
    if (high <= low) return 0.0;  // a one-pixel side: its only position
    // Example: 150 in 100..200 gives 0.5, and 250 gives 1.5, which the clamp turns into 1.
    const double unit = (static_cast<double>(value) - low) / (static_cast<double>(high) - low);
    return std::clamp(unit, 0.0, 1.0);
}

int32_t IntegerFromUnit(double unit, int32_t low, int32_t high) {
    if (!(unit >= 0.0)) unit = 0.0;  // NaN too
    if (unit > 1.0) unit = 1.0;
    // Example: 0.5 over 100..200 gives 100 + lround(50) = 150; lround rounds halves away from
    // zero.
    return low + static_cast<int32_t>(std::lround(unit * (static_cast<double>(high) - low)));
}

f0r_param_color_t ColourFromReference(uint32_t reference) {
    return {static_cast<float>(reference & 0xFFu) / 255.0f, static_cast<float>((reference >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((reference >> 16) & 0xFFu) / 255.0f};
}

uint32_t ReferenceFromColour(const f0r_param_color_t& colour) {
    const auto channel = [](float value) {
        return static_cast<uint32_t>(IntegerFromUnit(static_cast<double>(value), 0, 255));
    };
    // The byte order matches ColourFromReference: red in bits 0-7, green in 8-15, blue in 16-23.
    return channel(colour.r) | channel(colour.g) << 8 | channel(colour.b) << 16;
}

}  // namespace frei0r_module

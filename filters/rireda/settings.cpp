/*
 * Converts between the Rireda script's "Config" integers and the parameter set. Zooms and
 * rotations travel as thousandths and are stored as floats; the other fields are copied as given.
 * ThousandthsForSave undoes RealFromThousandths, so applying a line and formatting it again gives
 * the same numbers. The file also supplies the defaults, the summary text, the filter-mode to
 * scale-mode mapping and the output row pitch.
 */
#include "filters/rireda/settings.h"

#include <cmath>
#include <cstdio>

namespace rireda {

MotionParameters DefaultParameters() {
    MotionParameters p{};
    p.startZoom = 100.0f;
    p.endZoom = 100.0f;
    p.startRotation = 0.0f;
    p.endRotation = 0.0f;
    p.outputWidth = 640;
    p.outputHeight = 480;
    p.startX = p.startY = p.endX = p.endY = 0;
    p.startFrame = 0;
    p.endFrame = 100;
    p.filterMode = 2;
    return p;
}

// Multiplies in double, so there is no 32-bit overflow, and narrows once to float; 1500 gives 1.5.
float RealFromThousandths(int32_t thousandths) { return static_cast<float>(thousandths * 0.001); }

namespace {

int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Saturates rather than casting out-of-range values, whose conversion would be undefined;
    // values in range truncate toward zero, so −2.7 gives −2.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t ThousandthsForSave(float value) {
    const double scaled = static_cast<double>(value) * 1000.0;
    // A replayed n is stored as the float nearest n × 0.001, which may lie just
    // below n/1000 and would truncate to n − 1; give n back when it is that float.
    const double nearest = std::floor(scaled + 0.5);
    // Guards the cast below. A value with no matching thousandth, such as 0.0004f (nearest is 0,
    // and 0.0f ≠ 0.0004f), falls through and truncates to 0.
    if (nearest >= -2147483648.0 && nearest <= 2147483647.0) {
        const int32_t n = static_cast<int32_t>(nearest);
        if (RealFromThousandths(n) == value) return n;
    }
    return TruncateToInt32(scaled);
}

// Script order interleaves X and Y (startX, endX, startY, endY), unlike the struct's field order;
// no argument is range-checked.
void ApplyScriptArguments(const int32_t (&a)[kScriptArgumentCount], MotionParameters& p) {
    p.outputWidth = a[0];
    p.outputHeight = a[1];
    p.startX = a[2];
    p.endX = a[3];
    p.startY = a[4];
    p.endY = a[5];
    p.startFrame = a[6];
    p.endFrame = a[7];
    p.startZoom = RealFromThousandths(a[8]);
    p.endZoom = RealFromThousandths(a[9]);
    p.startRotation = RealFromThousandths(a[10]);
    p.endRotation = RealFromThousandths(a[11]);
    p.filterMode = a[12];
}

void FormatSaveLine(const MotionParameters& p, char* buffer, int length) {
    if (buffer == nullptr || length <= 0) return;
    std::snprintf(buffer, static_cast<size_t>(length), "Config(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)",
                  p.outputWidth, p.outputHeight, p.startX, p.endX, p.startY, p.endY, p.startFrame, p.endFrame,
                  ThousandthsForSave(p.startZoom), ThousandthsForSave(p.endZoom),
                  ThousandthsForSave(p.startRotation), ThousandthsForSave(p.endRotation), p.filterMode);
}

void FormatDescription(const MotionParameters& p, char* text) {
    // text must have room for 80 bytes; longer output is cut there.
    std::snprintf(text, 80, " - Frames %d-%d", p.startFrame, p.endFrame);
}

int32_t ScaleModeForFilterMode(int32_t filterMode) {
    static const int32_t kModes[8] = {0, 1, 2, 3, 4, 5, 6, 8};  // the list has no entry for mode 7
    // Mode 7 gives scale mode 8; anything outside 0..7, such as −1 or 9, gives 2.
    return filterMode >= 0 && filterMode < 8 ? kModes[filterMode] : 2;
}

int32_t OutputPitch(int32_t outputWidth) {
    // Computed in 64 bits so 4 × width cannot overflow; width 641 gives 2564, rounded up to 2576.
    // Widths above 536870908 give 0.
    const int64_t pitch = (4 * static_cast<int64_t>(outputWidth) + 15) & ~int64_t{15};
    return pitch >= INT32_MIN && pitch <= INT32_MAX ? static_cast<int32_t>(pitch) : 0;
}

}  // namespace rireda

// The Rireda filter's settings: one parameter set, the instance record the host
// allocates, and the conversions of the "Config" line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin_api/filter_interface.h"

namespace rireda {

/// One complete set of settings; zooms in percent, rotations in degrees,
/// positions in source pixels, frames inclusive.
struct MotionParameters {
    float startZoom;
    float endZoom;
    float startRotation;
    float endRotation;
    int32_t outputWidth;
    int32_t outputHeight;
    int32_t startX;
    int32_t startY;
    int32_t endX;
    int32_t endY;
    int32_t startFrame;
    int32_t endFrame;
    int32_t filterMode;  ///< index into the filter-mode list, 0 to 7
};

/// The instance data: `current` is what Run uses and the dialog edits live,
/// `saved` the last confirmed copy. Outside the dialog both are equal.
struct MotionSettings {
    MotionParameters current;
    MotionParameters saved;
    plugin_api::PreviewControl* dialogPreview;  ///< set by Configure, used only by the dialog
};

static_assert(sizeof(MotionParameters) == 13 * 4, "thirteen 4-byte fields");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(MotionSettings) == 27 * 4, "MotionSettings is 27 four-byte fields");
#endif

constexpr int kScriptArgumentCount = 13;

MotionParameters DefaultParameters();

/// The stored value of a real script argument given in thousandths.
float RealFromThousandths(int32_t thousandths);

/// The thousandths a save line carries for `value`: the thousandth whose replay
/// stores exactly `value` when there is one (so saving a replayed line gives the
/// same line again), otherwise value × 1000 truncated toward zero. Values beyond
/// the 32-bit range are limited to it; NaN gives 0.
int32_t ThousandthsForSave(float value);

/// Stores the thirteen "Config" arguments (in script order) into `parameters`.
void ApplyScriptArguments(const int32_t (&arguments)[kScriptArgumentCount], MotionParameters& parameters);

/// Formats the save line into `buffer`, never more than `length` characters
/// (terminator included); nothing is written when `length` is not positive.
void FormatSaveLine(const MotionParameters& parameters, char* buffer, int length);

/// The filter's summary: " - Frames <start>-<end>", at most 80 characters.
void FormatDescription(const MotionParameters& parameters, char* text);

/// The ScaleMode of the zoom stage for a filter mode; numbers outside 0 to 7
/// take Bicubic, the default.
int32_t ScaleModeForFilterMode(int32_t filterMode);

/// Destination row pitch for an output width: 4 × width rounded up to 16 bytes.
/// Widths whose pitch does not fit in 32 bits give 0.
int32_t OutputPitch(int32_t outputWidth);

}  // namespace rireda

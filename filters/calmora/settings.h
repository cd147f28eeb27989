// The Calmora instance record and the derivation of its working parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/calmora/smoothing.h"

namespace plugin_api {
class PreviewControl;
}

namespace calmora {

/// Four unsigned 16-bit lanes in one 64-bit word, lined up with a widened Pixel
/// (lane 0 blue, 1 green, 2 red, 3 top byte).
struct alignas(8) Lanes16 {
    uint16_t lane[4];
};

/// The instance data of one filter instance; the host allocates and owns it.
struct CalmoraSettings {
    plugin_api::PreviewControl* dialogPreview;  ///< set while the settings dialog is open
    int32_t level;                        ///< strength 0..4
    Lanes16 threshold;                    ///< t in lane 0
    Lanes16 normMultiplier;               ///< m in lanes 0..2
    uint64_t normShift;                   ///< s2
    uint64_t weightShift;                 ///< s1
    int32_t diameter;                     ///< window 0..2 (3x3, 5x5, 7x7)
    int32_t radius;                       ///< r
    int32_t showNoise;                    ///< view the removed noise; never saved
    int32_t turbo;                        ///< weight each colour channel on its own
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(CalmoraSettings) == 56, "the host allocates 56 bytes");
static_assert(offsetof(CalmoraSettings, level) == 4 && offsetof(CalmoraSettings, threshold) == 8 &&
              offsetof(CalmoraSettings, normMultiplier) == 16 && offsetof(CalmoraSettings, normShift) == 24 &&
              offsetof(CalmoraSettings, weightShift) == 32 && offsetof(CalmoraSettings, diameter) == 40 &&
              offsetof(CalmoraSettings, radius) == 44 && offsetof(CalmoraSettings, showNoise) == 48 &&
              offsetof(CalmoraSettings, turbo) == 52);
#endif

/// Fills threshold and weightShift from `level`, radius, normMultiplier and
/// normShift from `diameter`. An index outside its table leaves its fields as they were.
void DeriveParameters(CalmoraSettings& settings) noexcept;

/// What Run works with: the derived fields and the two flags.
SmoothingParameters WorkingParameters(const CalmoraSettings& settings) noexcept;

/// Summary words of a level (0..4) and a diameter (0..2); null outside the tables.
/// The size words carry the byte 0xF5 (Cyrillic small ha in code page 1251).
const char* LevelWord(int level) noexcept;
const char* SizeWord(int diameter) noexcept;

}  // namespace calmora

// The Tetrafold filter's instance record and the helpers that several parts of
// the plug-in share: colour byte order, mode names and the coordinate maps' life.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin_api/filter_interface.h"
#include "filters/tetrafold/mappings.h"

namespace tetrafold {

/// Instance data of one filter instance; the host allocates it from the descriptor's size.
/// Corners are whole pixels in picture coordinates (y counts rows from the top); 1 marks
/// the input quadrilateral, 2 the output one; A top left, B top right, C bottom right, D bottom left.
struct TetrafoldSettings {
    int32_t xA1, xB1, xD1, xC1;
    int32_t yA1, yB1, yD1, yC1;
    int32_t xA2, xB2, xD2, xC2;
    int32_t yA2, yB2, yD2, yC2;
    int32_t showSelection;  ///< nonzero: Run shows the input selection instead of the mapped picture
    int32_t forceCropping;  ///< nonzero: pixels outside the output quadrilateral take the fill colour
    int32_t interpolation;  ///< 0 nearest neighbour, 1 bilinear
    int32_t transform;      ///< 0 biquadratic, 1 projective, 2 "Strange"
    uint32_t fillColour;    ///< Windows colour reference: red in bits 0-7, blue in 16-23
    void* swatchBrush;      ///< the dialog's solid brush of fillColour; null outside the dialog
    plugin_api::PreviewControl* dialogPreview;
    int32_t frameWidth;  ///< frame size the corners were set up for
    int32_t frameHeight;
    int32_t* mapX;  ///< 16.16 source column (+ crop coverage in bits 0-7) per output pixel, or null
    int32_t* mapY;  ///< 16.16 source memory row per output pixel, or null
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(TetrafoldSettings) == 108, "TetrafoldSettings is 27 words on the host");
static_assert(offsetof(TetrafoldSettings, fillColour) == 80 && offsetof(TetrafoldSettings, mapY) == 104);
#endif

/// The five mode names: interpolation i is entry i, transform t is entry t + 2.
extern const char* const kModeNames[5];
/// The name Describe uses for a transform value outside 0-2 (reachable through the script).
extern const char* const kUnknownTransformName;

/// Exchanges bits 0-7 with bits 16-23, keeps bits 8-15 and clears bits 24-31: colour
/// reference (red low) to 0xRRGGBB pixel order and back.
constexpr uint32_t SwapRedBlue(uint32_t value) {
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

/// Spans the x corners of both quadrilaterals over a frame `width` wide (A and D at 0, B and C at
/// the last column) and records the width; the y corners likewise over `height` rows.
inline void ResetXCorners(TetrafoldSettings& s, int32_t width) {
    s.frameWidth = width;
    s.xA1 = s.xD1 = s.xA2 = s.xD2 = 0;
    s.xB1 = s.xC1 = s.xB2 = s.xC2 = width - 1;
}
inline void ResetYCorners(TetrafoldSettings& s, int32_t height) {
    s.frameHeight = height;
    s.yA1 = s.yB1 = s.yA2 = s.yB2 = 0;
    s.yD1 = s.yC1 = s.yD2 = s.yC2 = height - 1;
}

/// Releases any maps, then allocates and fills two maps of width x height entries from the
/// settings. Returns false, and leaves both maps null, when they cannot be allocated.
/// A frame with width or height below 1 gets (empty) maps.
bool BuildMaps(TetrafoldSettings& settings, int width, int height) noexcept;
/// The same, the maps filled in bands of rows on `pool`'s threads.
bool BuildMaps(TetrafoldSettings& settings, int width, int height, platform::BandPool& pool) noexcept;

/// Releases both maps (if present) and sets the pointers to null.
void ReleaseMaps(TetrafoldSettings& settings) noexcept;

/// True when both maps exist and were built for a width x height frame.
bool MapsBuiltFor(const TetrafoldSettings& settings, int width, int height) noexcept;

/// Replaces the map allocator (malloc by default; null restores it). A test seam for
/// the allocation-failure path.
void SetMapAllocatorForTesting(void* (*allocate)(size_t bytes)) noexcept;

}  // namespace tetrafold

// Per-pixel work of the Tetrafold filter's Run: the mapped view from precomputed
// coordinate maps, the input-selection view, and the plain copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quadrilateral/mappings.h"

namespace tetrafold {

/// A bitmap in the host's layout: `rows` memory rows of `width` pixels, `pitch` bytes apart,
/// memory row 0 being the bottom picture row.
struct SourceView {
    const uint32_t* data;
    ptrdiff_t pitch;
};
struct DestinationView {
    uint32_t* data;
    ptrdiff_t pitch;
};

/// Renders width x height destination pixels from the maps (built for width x height).
/// interpolation 0: nearest neighbour, the source pixel copied whole; 1: bilinear, top byte 0.
/// Pixels whose input point lies outside the source, and cropped pixels, take `fillPixel`
/// (0xRRGGBB). Any other interpolation copies the source unchanged.
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel) noexcept;

/// The source with the four edge lines of `input` (picture coordinates) drawn over it in
/// red, fading out within one pixel of each line; top byte 0.
void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input) noexcept;

/// Copies width x height pixels unchanged, top byte included.
void CopyFrame(SourceView source, DestinationView destination, int width, int height) noexcept;

struct TetrafoldSettings;

/// One frame of the filter: the selection view when `showSelection` is set, else the mapped
/// view. Maps that are missing or were built for another size are built first; when they
/// cannot be allocated, or `interpolation` or `transform` is outside its list, the source
/// is copied unchanged. Writes every destination pixel of the width x height frame.
void RenderFrame(TetrafoldSettings& settings, SourceView source, DestinationView destination, int width,
                 int height) noexcept;

}  // namespace tetrafold

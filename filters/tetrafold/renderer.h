// Per-pixel work of the Tetrafold filter's Run: the mapped view from precomputed
// coordinate maps, the input-selection view, and the plain copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"
#include "platform/kernel_choice.h"
#include "platform/threads/band_pool.h"
#include "filters/tetrafold/mappings.h"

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
/// Uses the fastest path the CPU and FILTERS_CPU allow.
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel) noexcept;
/// The same with the instruction set capped at `cap` (kPlain: the reference loops).
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel, platform::CpuLevel cap) noexcept;
/// The same in bands of rows on `pool`'s threads: the same bytes for any number of threads.
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel, platform::CpuLevel cap,
                  platform::BandPool& pool) noexcept;

/// The source with the four edge lines of `input` (picture coordinates) drawn over it in
/// red, fading out within one pixel of each line; top byte 0.
void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input) noexcept;
/// The same with the instruction set capped at `cap`.
void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input, platform::CpuLevel cap) noexcept;
/// The same in bands of rows on `pool`'s threads.
void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input, platform::CpuLevel cap, platform::BandPool& pool) noexcept;

/// The levels with row kernels of their own in this build that this machine runs, plain first.
platform::CpuLevelList RenderKernelLevels() noexcept;
/// The instruction set the renderer uses under `cap` (kPlain: the reference loops). The mapped
/// view also takes the reference loops for a source too large for 32-bit byte offsets.
platform::CpuLevel RenderPathFor(platform::CpuLevel cap) noexcept;

/// Copies width x height pixels unchanged, top byte included.
void CopyFrame(SourceView source, DestinationView destination, int width, int height) noexcept;
/// The same in bands of rows on `pool`'s threads.
void CopyFrame(SourceView source, DestinationView destination, int width, int height,
               platform::BandPool& pool) noexcept;

struct TetrafoldSettings;

/// One frame of the filter: the selection view when `showSelection` is set, else the mapped
/// view. Maps that are missing or were built for another size are built first; when they
/// cannot be allocated, or `interpolation` or `transform` is outside its list, the source
/// is copied unchanged. Writes every destination pixel of the width x height frame.
/// Maps and pixels are made in bands of rows on `pool`'s threads.
void RenderFrame(TetrafoldSettings& settings, SourceView source, DestinationView destination, int width,
                 int height, platform::BandPool& pool) noexcept;
/// The same on the calling thread alone.
void RenderFrame(TetrafoldSettings& settings, SourceView source, DestinationView destination, int width,
                 int height) noexcept;

}  // namespace tetrafold

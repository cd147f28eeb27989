// The three quadrilateral-to-quadrilateral mappings, precomputed into coordinate maps.
// Plain arguments only: tests and benchmarks call these without a host.
#pragma once

#include <cstdint>

#include "platform/threads/band_pool.h"

namespace tetrafold {

enum Interpolation : int32_t { kNearest = 0, kBilinear = 1 };
enum Transform : int32_t { kBiquadratic = 0, kProjective = 1, kStrange = 2 };

/// Four corners in picture coordinates (y counts rows from the top).
struct Quadrilateral {
    int32_t xA, yA;  ///< top left
    int32_t xB, yB;  ///< top right
    int32_t xC, yC;  ///< bottom right
    int32_t xD, yD;  ///< bottom left
};

/// Raw value of both entries of a pixel without an input point (projective only).
constexpr int32_t kNoInputPoint = -99999;
/// Entry of a coordinate that does not fit 16.16 (|v| >= 32768, NaN): -32768 pixels,
/// outside every input picture, so the renderer paints the fill colour there.
constexpr int32_t kOutsideEntry = INT32_MIN;

/// Map entry of coordinate v: trunc(v * 256 + 0.5) shifted into bits 8-31 (16.16 with an
/// 8-bit fraction). Rounds toward zero, so negative coordinates round up by up to 1/256.
int32_t EncodeCoordinate(double v) noexcept;

/// Fills mapX and mapY (width * height entries each, index k * width + j with memory row
/// k counted from the bottom picture row) with the input point of every output pixel for
/// `transform` (0 biquadratic, 1 projective, 2 "Strange"; any other value gives identity
/// entries), then, when `forceCropping`, ors the edge coverage into bits 0-7 of mapX.
/// Allocates nothing.
void ComputeMaps(const Quadrilateral& input, const Quadrilateral& output, int32_t transform, bool forceCropping,
                 int width, int height, int32_t* mapX, int32_t* mapY) noexcept;
/// The same in bands of rows on `pool`'s threads: the same entries for any number of threads.
void ComputeMaps(const Quadrilateral& input, const Quadrilateral& output, int32_t transform, bool forceCropping,
                 int width, int height, int32_t* mapX, int32_t* mapY, platform::BandPool& pool) noexcept;

}  // namespace tetrafold

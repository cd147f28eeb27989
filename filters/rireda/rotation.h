// The rotation stage's renderer: rotates a square picture about its centre in
// 32.32 fixed point, with a bounds-tested bilinear blend near the source's edges
// and a 4 × 4 bicubic filter on 16-bit lanes inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin_api/filter_interface.h"
#include "platform/cpu_features.h"
#include "platform/kernel_choice.h"

namespace rireda {

/// Per destination row: the pixels that see no source, the bilinear band before
/// the interior, the bilinear band after it, the pixels after that see no source,
/// and the source position (32.32, memory rows) of the first lead-edge pixel. The
/// interior is the row width minus the four counts.
struct RowSpan {
    int32_t leadFill;
    int32_t leadEdge;
    int32_t trailEdge;
    int32_t trailFill;
    int64_t sourceX;
    int64_t sourceY;
};

/// One rotated frame's state. Steps are 32.32; `sinStep` holds −sin θ.
struct RotationState {
    uint32_t angleCode;  ///< 2^−32 turns; read as signed, −180 to just under +180 degrees
    int64_t cosStep;
    int64_t sinStep;
    RowSpan* spans;
    int16_t* weights;    ///< 256 packed entries w0,w1,w0,w1,w2,w3,w2,w3 (A = −0.75)
    uint32_t fillColour; ///< red in the low byte, blue in bits 16-23
};

/// Angle code of `degrees`: (degrees/360 − 1/2) × 2^32 truncated toward zero,
/// low 32 bits, plus 2^31. Whole turns fall away exactly at any size; a value that
/// is not finite gives code 0.
uint32_t AngleCode(double degrees);

/// Fills the steps, the span table (height entries for width × height) and the
/// cubic weight table from state.angleCode. Returns 0, or 1 when a table could not
/// be allocated (the pointer of that table is then empty). Sizes must be positive.
int PlanRotation(RotationState& state, int32_t width, int32_t height);

/// Writes every destination pixel from the source; both have the planned size. The
/// interior runs are those of InteriorRunFor(level); without a level, of the level the
/// machine and FILTERS_CPU allow. Every level gives the same bytes.
void RenderRotation(const RotationState& state, const plugin_api::FrameBitmap& destination,
                    const plugin_api::FrameBitmap& source);
void RenderRotation(const RotationState& state, const plugin_api::FrameBitmap& destination,
                    const plugin_api::FrameBitmap& source, platform::CpuLevel level);

/// Writes the destination.width × destination.height pixels of the rotated square
/// (the source's size) that start at column `left` and memory row `bottom`, as
/// RenderRotation would write them; the destination rows lie `pitch` bytes apart.
void RenderRotationRegion(const RotationState& state, const plugin_api::FrameBitmap& destination,
                          const plugin_api::FrameBitmap& source, int32_t left, int32_t bottom);
void RenderRotationRegion(const RotationState& state, const plugin_api::FrameBitmap& destination,
                          const plugin_api::FrameBitmap& source, int32_t left, int32_t bottom,
                          platform::CpuLevel level);

/// Frees both tables and empties the pointers; returns 0.
int ReleaseRotation(RotationState& state);

/// Bilinear blend of four pixels (p10 the right neighbour, p01 the one in the next
/// row) with 8-bit fractions; the top byte of the result is 0.
uint32_t BlendBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy);

/// Four-tap filter of every byte (the top byte included) with a packed weight
/// entry: (Σ w·c + 8192) >> 14, limited to 0 … 255.
uint32_t Cubic4Tap(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, const int16_t* entry);

/// One interior run: `count` pixels from the 32.32 source position (x, y), stepping
/// by (stepX, stepY); `source` is the source's first memory row. Every tap lies
/// inside the source (the span plan guarantees it).
using InteriorRunFunction = void (*)(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX,
                                     int64_t stepY, int32_t count, const int16_t* weights, uint32_t* out);

void InteriorRun_C(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                   int32_t count, const int16_t* weights, uint32_t* out);

/// The interior run of the best instruction set at or below `level` that is built in and
/// this machine runs, with that set's level; kPlain gives InteriorRun_C.
const platform::KernelEntry<InteriorRunFunction>& InteriorRunFor(platform::CpuLevel level);

/// The levels with interior runs of their own in this build that this machine runs, plain first.
platform::CpuLevelList InteriorRunLevels();

namespace detail {
/// The span of one row by walking its pixels one by one, as the plan defines
/// it; for tests of the closed-form planner.
RowSpan ScanRowSpan(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t width, int32_t height);
/// The span of one row as PlanRotation computes it.
RowSpan ComputeRowSpan(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t width, int32_t height);
}  // namespace detail

}  // namespace rireda

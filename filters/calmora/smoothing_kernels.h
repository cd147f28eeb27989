// The table of row kernels each instruction set provides. Plain records only:
// this header is included by files built with different instruction-set flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/calmora/smoothing.h"

namespace calmora {

/// One source row widened to 16-bit planes (blue, green, red).
struct PlaneRow {
    const int16_t* channel[3];
};

/// What the kernels need of the parameters; only table values reach them.
struct KernelParameters {
    int16_t threshold;   ///< t
    int16_t normFactor;  ///< m << (16 - s2): fits 16 bits for every window
    int weightShift;     ///< s1
    bool showNoise;
};

/// Widens `width` pixels of a row into three planes.
using ToPlanesFunction = void (*)(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red);

/// Computes `count` (at least one vector) output pixels from column x0 on. The planes
/// are readable R columns beyond both ends of the row, where they hold values that
/// weigh nothing (a window cut at the frame edge). rows[0..rowCount) are the window's
/// rows in memory order, rows[centre] the pixel's own; `source` is the pixel's own
/// source row (for the top byte), `destination` its output row. `nextSource`, when not
/// null, is the source row widened next: each vector asks for its part of it, so the row
/// streams in while this one is computed.
using SmoothSpanFunction = void (*)(const PlaneRow* rows, int rowCount, int centre, const uint32_t* source,
                                    int x0, int count, uint32_t* destination, const uint32_t* nextSource,
                                    const KernelParameters& k);

struct RowKernels {
    int pixelsPerVector;
    ToPlanesFunction toPlanes;
    SmoothSpanFunction span[3][2];  ///< [radius - 1][per channel]
};

/// The kernels of each instruction set, declared where the build has them.
#if defined(FILTERS_HAVE_SSE2)
const RowKernels* RowKernelsSse2() noexcept;
#endif
#if defined(FILTERS_HAVE_AVX2)
const RowKernels* RowKernelsAvx2() noexcept;
#endif
#if defined(FILTERS_HAVE_AVX512)
const RowKernels* RowKernelsAvx512() noexcept;
#endif
#if defined(FILTERS_HAVE_AVX512VBMI)
/// AVX-512 with the byte permutes of VBMI for widening and storing (fewer shuffles);
/// only for machines that have VBMI.
const RowKernels* RowKernelsAvx512Vbmi() noexcept;
#endif

/// The vector path with the given kernels, for parameters and sizes SmoothingPathFor gives
/// a vector path (the tests run every kernel set through it). False when its row buffer
/// cannot be allocated (nothing written).
bool SmoothWithKernels(const RowKernels& kernels, const void* source, ptrdiff_t sourcePitch, void* destination,
                       ptrdiff_t destinationPitch, int width, int height, const SmoothingParameters& p) noexcept;

}  // namespace calmora

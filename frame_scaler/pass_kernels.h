// Row kernels of the fast passes, one table per instruction set. Every kernel
// computes exactly what the reference passes compute for the pixels it is given;
// edge pixels never reach them.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"
#include "platform/kernel_choice.h"

namespace frame_scaler {

struct PassKernels {
    /// out[i] = per byte clamp((bias + Σm c(2m)·p(2m) + c(2m+1)·p(2m+1)) >> shift, 0, 255)
    /// with p(j) = row[first[i] + j]. Coefficient words (c(2m) low, c(2m+1) high)
    /// lie four times over, for column pairs: ((i/2 · pairs + m) · 2 + i%2) · 4.
    void (*horizontalRun)(const uint32_t* row, uint32_t* out, int32_t count, const int32_t* first,
                          const int32_t* weights, int32_t pairs, int32_t bias, int32_t shift);
    /// Table kernel down the columns of `taps` rows; `entry` is a packed entry.
    void (*verticalTable)(const uint32_t* const* rows, uint32_t* out, int32_t count,
                          const int32_t* entry, int32_t taps);
    /// (a × (256 − u) + b × u) >> 8 per byte.
    void (*verticalBilinear)(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count, int32_t u);
    /// Both-axes bilinear on a 16 × 16 grid; weights holds per column the eight
    /// words 16 − h (four times) and h (four times).
    void (*combinedBilinear)(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count,
                             const int32_t* first, const int32_t* weights, int32_t v);
};

/// The kernels of each instruction set, declared where the build has them.
#if defined(FILTERS_HAVE_SSE2)
const PassKernels& Sse2PassKernels();
#endif
#if defined(FILTERS_HAVE_AVX2)
const PassKernels& Avx2PassKernels();
#endif
#if defined(FILTERS_HAVE_AVX512)
const PassKernels& Avx512PassKernels();
#endif

/// The kernels of the best instruction set built in, not above `level`, that this machine
/// runs, with that set's level; null kernels (the reference passes) at kPlain.
const platform::KernelEntry<const PassKernels*>& PassKernelsFor(platform::CpuLevel level);

/// The levels with kernels of their own in this build that this machine runs, plain first.
platform::CpuLevelList PassKernelLevels();

}  // namespace frame_scaler

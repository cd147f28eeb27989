// Row kernels of the fast passes, one table per instruction set. Every kernel
// computes exactly what the reference passes compute for the pixels it is given;
// edge pixels never reach them.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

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

const PassKernels& Sse2PassKernels();
const PassKernels& Avx2PassKernels();
const PassKernels& Avx512PassKernels();

/// The kernels of the best instruction set built in and not above `level`, and
/// that set in `used`; null (reference passes, `used` = kPlain) when there is none.
const PassKernels* SelectPassKernels(platform::CpuLevel level, platform::CpuLevel& used);

}  // namespace frame_scaler

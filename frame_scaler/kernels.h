// Filter kernels of the frame scaler as integer coefficient tables: 256 sub-pixel
// phases, coefficients in units of 1/16384. Built once per Setup (own tables) or
// once per process (the two cubic tables); the passes only read them. No SIMD here.
#pragma once

#include <cstdint>
#include <memory>

namespace frame_scaler {

constexpr int kPhaseCount = 256;
constexpr int32_t kCoefficientOne = 16384;  ///< 1.0 in 14-bit fixed point

/// Four-tap cubic convolution table, 8192 bytes: the plain half (four int32 per
/// phase) and, directly after it, the packed half (c0, c1, c0, c1, c2, c3, c2, c3
/// as int16 per phase), so a pass can multiply interleaved pixel pairs by a
/// coefficient pair in one step.
struct CubicTable {
    int32_t plain[kPhaseCount][4];
    int16_t packed[kPhaseCount][8];
};
static_assert(sizeof(CubicTable) == 8192);

/// Fills 256 entries of four-tap cubic weights for parameter `a` (-0.75, -0.60 ...):
/// int32_t[256][4] when `packed` is false, int16_t[256][8] (c0,c1,c0,c1,c2,c3,c2,c3)
/// when it is true. `table` must hold 4096 bytes.
void BuildCubicWeights(void* table, double a, bool packed);

/// The shared A = -0.75 table (mode 2), built on first use, exactly once per process.
const CubicTable& CubicTable075();
/// The shared A = -0.60 table (mode 7), built on first use, exactly once per process.
const CubicTable& CubicTable060();

namespace detail {
void FreeBytes(void* block);
struct FreeDeleter {
    void operator()(void* block) const { FreeBytes(block); }
};
}  // namespace detail

/// An own coefficient table: 256 entries of `taps` int32 elements; elements 2m and
/// 2m + 1 of an entry both hold c(2m) in the low and c(2m + 1) in the high 16 bits.
using CoefficientTable = std::unique_ptr<int32_t[], detail::FreeDeleter>;

/// Precise builders for one axis with destination extent `d` and source extent `s`.
/// Each reports the tap count through `taps` and returns an empty pointer when the
/// memory cannot be obtained (or the tap count is beyond any allocation).
CoefficientTable BuildPreciseBilinearTable(double d, double s, int32_t& taps);
CoefficientTable BuildPreciseBicubicTable(double d, double s, double a, int32_t& taps);
CoefficientTable BuildLanczos3Table(double d, double s, int32_t& taps);

/// Coefficient j of a packed entry (CubicTable packed half or CoefficientTable entry).
inline int32_t PackedCoefficient(const int16_t* entry, int j) {
    return entry[(j >> 1) * 4 + (j & 1)];
}

/// a × b ÷ c with a 64-bit intermediate, rounded to nearest with halves away from
/// zero; -1 when c is 0 or the result does not fit in 32 bits (the Win32 rules).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

/// Sine computed with plain double arithmetic only (no libm), so both builds
/// produce the same bits; accurate to within one unit in the last place.
double PortableSine(double x);

namespace detail {
/// Test hook: the next `countdown`-th table or buffer allocation of the scaler
/// fails (1 = the next one); 0 turns failures off.
void FailAllocationAfter(int countdown);
/// Allocation used by the tables and buffers of the scaler; null on failure.
void* AllocateBytes(uint64_t bytes);
}  // namespace detail

}  // namespace frame_scaler

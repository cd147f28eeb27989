// AVX-512 (BW, with BMI2 from the AVX2 level): the window counts of the point search, and
// the pair count with its index built by one bit extract.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers trip this warning on their own placeholder operands.
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "filters/tonvista/count_above.h"
#include "filters/tonvista/levels.h"
#include "filters/tonvista/pair_count.h"
#include "filters/tonvista/threshold_windows.h"

namespace tonvista {
namespace {

// Sixteen pixels per vector: an unsigned compare into a mask, counted by a masked subtraction.
struct Avx512Lanes {
    using Vector = __m512i;
    static constexpr int kPixels = 16;
    static Vector Zero() { return _mm512_setzero_si512(); }
    static Vector Threshold(uint32_t set) { return _mm512_set1_epi32(static_cast<int>(set)); }
    static Vector Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static Vector CountAbove(Vector counter, Vector v, Vector threshold) {
        return _mm512_mask_sub_epi8(counter, _mm512_cmpgt_epu8_mask(v, threshold), counter, _mm512_set1_epi8(-1));
    }
    static void Widen(Vector c, Vector sums[kLanes]) {
        const __m512i byteMask = _mm512_set1_epi32(0xFF);
        sums[0] = _mm512_add_epi32(sums[0], _mm512_and_si512(c, byteMask));
        sums[1] = _mm512_add_epi32(sums[1], _mm512_and_si512(_mm512_srli_epi32(c, 8), byteMask));
        sums[2] = _mm512_add_epi32(sums[2], _mm512_and_si512(_mm512_srli_epi32(c, 16), byteMask));
        sums[3] = _mm512_add_epi32(sums[3], _mm512_srli_epi32(c, 24));
    }
    static uint64_t AddUp(Vector sum) {
        alignas(64) uint32_t parts[16];
        _mm512_store_si512(parts, sum);
        uint64_t total = 0;
        for (uint32_t part : parts) total += part;
        return total;
    }
};

}  // namespace

void CountAbove_AVX512(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above) {
    CountAboveThresholds<Avx512Lanes>(frame, windows, above);
}

void FindPoints_AVX512(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]) {
    FindPointsByWindows(frame, budgets, points, CountAboveThresholds<Avx512Lanes>, CountLanes_AVX512);
}

void CountLanes_AVX512(const PixelRows& frame, LaneCounts counts) {
    if (static_cast<int64_t>(frame.width) * frame.height < 65536 ||
        !CountByPairs(frame, counts, [](uint64_t q) { return _pext_u64(q, 0x00FF000000FF0000ull); }))
        CountLanes_SSE2(frame, counts);
}

}  // namespace tonvista

// AVX-512 row kernels: sixteen columns per step in the vertical passes; the
// horizontal passes keep the AVX2 kernels (four 8-byte loads per register would
// cost more than the wider multiply saves).
// GCC 12 reports its own undefined-vector helpers inside avx512fintrin.h as maybe
// uninitialised; the warning says nothing about this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "frame_scaler/pass_kernels.h"
#include "frame_scaler/pass_scalar.h"

namespace frame_scaler {

namespace {

void VerticalTable(const uint32_t* const* rows, uint32_t* out, int32_t count, const int32_t* entry, int32_t taps) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bias = _mm512_set1_epi32(8192);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m512i sum0 = bias, sum1 = bias, sum2 = bias, sum3 = bias;
        for (int32_t j = 0; j < taps; j += 2) {
            const __m512i c = _mm512_set1_epi32(entry[j]);
            const __m512i a = _mm512_loadu_si512(rows[j] + x);
            const __m512i b = _mm512_loadu_si512(rows[j + 1] + x);
            const __m512i low = _mm512_unpacklo_epi8(a, b);
            const __m512i high = _mm512_unpackhi_epi8(a, b);
            sum0 = _mm512_add_epi32(sum0, _mm512_madd_epi16(_mm512_unpacklo_epi8(low, zero), c));
            sum1 = _mm512_add_epi32(sum1, _mm512_madd_epi16(_mm512_unpackhi_epi8(low, zero), c));
            sum2 = _mm512_add_epi32(sum2, _mm512_madd_epi16(_mm512_unpacklo_epi8(high, zero), c));
            sum3 = _mm512_add_epi32(sum3, _mm512_madd_epi16(_mm512_unpackhi_epi8(high, zero), c));
        }
        // Unpacking and packing both work within 128-bit lanes: columns stay in order.
        const __m512i first = _mm512_packs_epi32(_mm512_srai_epi32(sum0, 14), _mm512_srai_epi32(sum1, 14));
        const __m512i second = _mm512_packs_epi32(_mm512_srai_epi32(sum2, 14), _mm512_srai_epi32(sum3, 14));
        _mm512_storeu_si512(out + x, _mm512_packus_epi16(first, second));
    }
    for (; x < count; ++x) out[x] = scalar::VerticalPixel(rows, x, entry, taps);
}

void VerticalBilinear(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count, int32_t u) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i wa = _mm512_set1_epi16(static_cast<int16_t>(256 - u));
    const __m512i wb = _mm512_set1_epi16(static_cast<int16_t>(u));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m512i pa = _mm512_loadu_si512(a + x);
        const __m512i pb = _mm512_loadu_si512(b + x);
        const __m512i low = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(pa, zero), wa),
                                                               _mm512_mullo_epi16(_mm512_unpacklo_epi8(pb, zero), wb)), 8);
        const __m512i high = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(pa, zero), wa),
                                                                _mm512_mullo_epi16(_mm512_unpackhi_epi8(pb, zero), wb)), 8);
        _mm512_storeu_si512(out + x, _mm512_packus_epi16(low, high));
    }
    if (x < count) Avx2PassKernels().verticalBilinear(a + x, b + x, out + x, count - x, u);
}

PassKernels MakeKernels() {
    PassKernels kernels = Avx2PassKernels();
    kernels.verticalTable = VerticalTable;
    kernels.verticalBilinear = VerticalBilinear;
    return kernels;
}

const PassKernels kAvx512Kernels = MakeKernels();

}  // namespace

const PassKernels& Avx512PassKernels() { return kAvx512Kernels; }

}  // namespace frame_scaler

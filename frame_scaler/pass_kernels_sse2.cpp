// SSE2 row kernels: pixel pairs interleaved byte by byte and widened to 16 bits,
// so one pmaddwd applies a coefficient pair to all four bytes of two taps. The vertical
// passes are the shared ones (pass_kernels.inl), four pixels per register.
#include <emmintrin.h>

#include "frame_scaler/pass_kernels.h"
#include "frame_scaler/pass_scalar.h"

namespace frame_scaler {

namespace {

// The operations of the shared kernels (pass_kernels.inl) on four pixels.
struct Sse2 {
    using Vec = __m128i;
    static constexpr int32_t kPixels = 4;
    static Vec Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vec Zero() { return _mm_setzero_si128(); }
    static Vec Set1x32(int32_t v) { return _mm_set1_epi32(v); }
    static Vec Set1x16(int16_t v) { return _mm_set1_epi16(v); }
    static Vec InterleaveLowBytes(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
    static Vec InterleaveHighBytes(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
    static Vec MultiplyAddPairs(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
    static Vec Add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
    static Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    static Vec MultiplyLow16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    static Vec ShiftRightSigned32(Vec a, int bits) { return _mm_srai_epi32(a, bits); }
    static Vec ShiftRightLogical16(Vec a, int bits) { return _mm_srli_epi16(a, bits); }
    static Vec PackSigned32(Vec a, Vec b) { return _mm_packs_epi32(a, b); }
    static Vec PackUnsigned16(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
};

#include "frame_scaler/pass_kernels.inl"

// Kept per width: one column per register, spread by unpacking (SSE2 has no byte shuffle).
// Sum of one output column of the horizontal kernel, four 32-bit byte lanes.
template <int kPairs>
inline __m128i HorizontalColumn(const uint32_t* source, const int32_t* weights, int32_t pairs, __m128i bias,
                                __m128i shift) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = bias;
    const int32_t count = kPairs > 0 ? kPairs : pairs;
    for (int32_t m = 0; m < count; ++m) {
        __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + 2 * m));
        two = _mm_unpacklo_epi8(two, _mm_srli_epi64(two, 32));  // b0 b1 g0 g1 r0 r1 t0 t1
        two = _mm_unpacklo_epi8(two, zero);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(two, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + m * 8))));
    }
    return _mm_sra_epi32(sum, shift);
}

template <int kPairs>
void HorizontalRunT(const uint32_t* row, uint32_t* out, int32_t count, const int32_t* first, const int32_t* weights,
                    int32_t pairs, int32_t bias, int32_t shift) {
    const __m128i biasVector = _mm_set1_epi32(bias);
    const __m128i shiftVector = _mm_cvtsi32_si128(shift);
    auto column = [&](int32_t i) {
        const int32_t* w = weights + (static_cast<ptrdiff_t>(i / 2) * pairs * 2 + (i & 1)) * 4;
        return HorizontalColumn<kPairs>(row + first[i], w, pairs, biasVector, shiftVector);
    };
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i low = _mm_packs_epi32(column(i), column(i + 1));
        const __m128i high = _mm_packs_epi32(column(i + 2), column(i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i) {
        const __m128i one = _mm_packs_epi32(column(i), column(i));
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(one, one)));
    }
}

void HorizontalRun(const uint32_t* row, uint32_t* out, int32_t count, const int32_t* first, const int32_t* weights,
                   int32_t pairs, int32_t bias, int32_t shift) {
    switch (pairs) {
    case 1: HorizontalRunT<1>(row, out, count, first, weights, pairs, bias, shift); break;
    case 2: HorizontalRunT<2>(row, out, count, first, weights, pairs, bias, shift); break;
    case 3: HorizontalRunT<3>(row, out, count, first, weights, pairs, bias, shift); break;
    case 4: HorizontalRunT<4>(row, out, count, first, weights, pairs, bias, shift); break;
    case 6: HorizontalRunT<6>(row, out, count, first, weights, pairs, bias, shift); break;
    default: HorizontalRunT<0>(row, out, count, first, weights, pairs, bias, shift); break;
    }
}

// Kept per width: one column per register, its two taps summed by a byte shift of the register.
void CombinedBilinear(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count, const int32_t* first,
                      const int32_t* weights, int32_t v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(16 - v));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(v));
    auto column = [&](int32_t i) {
        const int32_t n = first[i];
        const __m128i pa = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + n)), zero);
        const __m128i pb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + n)), zero);
        // Vertical blend of columns n and n + 1 first: the sums are the same integers.
        const __m128i blend = _mm_add_epi16(_mm_mullo_epi16(pa, wa), _mm_mullo_epi16(pb, wb));
        const __m128i weighted = _mm_mullo_epi16(blend, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i)));
        return _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    };
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i two = _mm_unpacklo_epi64(column(i), column(i + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(two, two));
    }
    for (; i < count; ++i) out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(column(i), zero)));
}

constexpr PassKernels kSse2Kernels = {HorizontalRun, VerticalTable<Sse2>, VerticalBilinear<Sse2>, CombinedBilinear};

}  // namespace

const PassKernels& Sse2PassKernels() { return kSse2Kernels; }

}  // namespace frame_scaler

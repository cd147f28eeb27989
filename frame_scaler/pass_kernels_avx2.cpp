// AVX2 row kernels: two output columns per register in the horizontal pass (one per
// 128-bit lane, tap pairs spread to 16-bit words by one byte shuffle), eight columns
// per step in the vertical passes (the shared ones, pass_kernels.inl).
#include <immintrin.h>

#include "frame_scaler/pass_kernels.h"
#include "frame_scaler/pass_scalar.h"

namespace frame_scaler {

namespace {

// The operations of the shared kernels (pass_kernels.inl) on eight pixels, as two 128-bit lanes.
struct Avx2 {
    using Vec = __m256i;
    static constexpr int32_t kPixels = 8;
    static Vec Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vec Zero() { return _mm256_setzero_si256(); }
    static Vec Set1x32(int32_t v) { return _mm256_set1_epi32(v); }
    static Vec Set1x16(int16_t v) { return _mm256_set1_epi16(v); }
    static Vec InterleaveLowBytes(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    static Vec InterleaveHighBytes(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    static Vec MultiplyAddPairs(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
    static Vec Add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    static Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec MultiplyLow16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    static Vec ShiftRightSigned32(Vec a, int bits) { return _mm256_srai_epi32(a, bits); }
    static Vec ShiftRightLogical16(Vec a, int bits) { return _mm256_srli_epi16(a, bits); }
    static Vec PackSigned32(Vec a, Vec b) { return _mm256_packs_epi32(a, b); }
    static Vec PackUnsigned16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
};

#include "frame_scaler/pass_kernels.inl"

// Kept per width: two columns per register, through a byte shuffle SSE2 lacks.
// Bytes b0 b1 g0 g1 r0 r1 t0 t1 of two neighbouring pixels, widened to words.
inline __m256i SpreadPairs() {
    return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,
                            0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}

// Columns i (low lane) and i + 1 (high lane), four 32-bit byte lanes each, shifted.
template <int kPairs>
inline __m256i HorizontalTwoColumns(const uint32_t* left, const uint32_t* right, const int32_t* weights,
                                    int32_t pairs, __m256i bias, __m128i shift, __m256i spread) {
    __m256i sum = bias;
    const int32_t count = kPairs > 0 ? kPairs : pairs;
    for (int32_t m = 0; m < count; ++m) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 2 * m));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + 2 * m));
        const __m256i two = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), spread);
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(two, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + m * 8))));
    }
    return _mm256_sra_epi32(sum, shift);
}

template <int kPairs>
void HorizontalRunT(const uint32_t* row, uint32_t* out, int32_t count, const int32_t* first, const int32_t* weights,
                    int32_t pairs, int32_t bias, int32_t shift) {
    const __m256i biasVector = _mm256_set1_epi32(bias);
    const __m128i shiftVector = _mm_cvtsi32_si128(shift);
    const __m256i spread = SpreadPairs();
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const ptrdiff_t groupStride = static_cast<ptrdiff_t>(pairs) * 8;
    auto two = [&](int32_t i) {  // i even
        return HorizontalTwoColumns<kPairs>(row + first[i], row + first[i + 1], weights + (i / 2) * groupStride, pairs,
                                            biasVector, shiftVector, spread);
    };
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Lanes hold columns (0,1) (2,3) (4,5) (6,7); packing leaves 0 2 4 6 | 1 3 5 7.
        const __m256i low = _mm256_packs_epi32(two(i), two(i + 2));
        const __m256i high = _mm256_packs_epi32(two(i + 4), two(i + 6));
        const __m256i bytes = _mm256_packus_epi16(low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
    }
    for (; i < count; ++i) out[i] = scalar::HorizontalPixel(row, first[i], weights + ((i / 2) * groupStride + (i & 1) * 4), pairs, bias, shift);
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

// Kept per width: two columns per register, widened by a byte shuffle and put in order by a lane permute.
void CombinedBilinear(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count, const int32_t* first,
                      const int32_t* weights, int32_t v) {
    const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(16 - v));
    const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(v));
    const __m256i widen = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1,
                                           0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1);
    // Columns i and i + 1, one per lane: pixels n and n + 1 of both rows as words.
    auto two = [&](int32_t i) {
        const __m256i pa = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + first[i]))),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + first[i + 1])), 1), widen);
        const __m256i pb = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + first[i]))),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + first[i + 1])), 1), widen);
        const __m256i blend = _mm256_add_epi16(_mm256_mullo_epi16(pa, wa), _mm256_mullo_epi16(pb, wb));
        const __m256i weighted = _mm256_mullo_epi16(blend, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i)));
        return _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_srli_si256(weighted, 8)), 8);
    };
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Low words of each lane hold the result: columns (i, i+2 | i+1, i+3) after packing.
        const __m256i low = two(i);
        const __m256i high = two(i + 2);
        const __m256i bytes = _mm256_packus_epi16(_mm256_unpacklo_epi64(low, high), _mm256_setzero_si256());
        // Lane 0: i, i+2; lane 1: i+1, i+3 (dwords 0, 1 and 4, 5).
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
    }
    for (; i < count; ++i) out[i] = scalar::CombinedBilinearPixel(a, b, first[i], static_cast<uint32_t>(weights[4 * i + 2] & 0xffff), static_cast<uint32_t>(v));
}

constexpr PassKernels kAvx2Kernels = {HorizontalRun, VerticalTable<Avx2>, VerticalBilinear<Avx2>, CombinedBilinear};

}  // namespace

const PassKernels& Avx2PassKernels() { return kAvx2Kernels; }

}  // namespace frame_scaler

// AVX2 row kernels of the renderer: eight pixels per step, the source pixels fetched by
// gathers (masked where a pixel lies outside the source, so it reads the fill pixel).
// The 32-bit build fetches them with plain loads instead: its tests run on an emulator
// (qemu's i386 user mode under wine) whose gathers have returned wrong pixels.
#include <immintrin.h>

#include <cstring>

#include "filters/tetrafold/render_kernels.h"

namespace tetrafold {
namespace {

inline __m256i Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline int Lanes(__m256i mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
// Whether minimum <= v < limit, lane by lane (minimum - 1 and limit given).
inline __m256i Within(__m256i v, __m256i belowMinimum, __m256i limit) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, belowMinimum), _mm256_cmpgt_epi32(limit, v));
}

#if !defined(__x86_64__)
// A gather by plain loads: the Element at each byte offset from `base` where `use` is set,
// `fill`'s elsewhere (`offsets` holds one offset per element).
template <class Element>
inline __m256i LoadEach(const int* base, __m128i offsets[2], __m256i use, __m256i fill) {
    constexpr int kCount = 32 / sizeof(Element);
    alignas(32) int32_t offset[8];
    alignas(32) Element chosen[kCount], element[kCount];
    _mm_store_si128(reinterpret_cast<__m128i*>(offset), offsets[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(offset + 4), offsets[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(chosen), use);
    _mm256_store_si256(reinterpret_cast<__m256i*>(element), fill);
    const auto* bytes = reinterpret_cast<const uint8_t*>(base);
    for (int lane = 0; lane < kCount; ++lane)
        if (chosen[lane] != 0) std::memcpy(&element[lane], bytes + offset[lane], sizeof(Element));
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(element));
}
#endif

// The pixels at byte offsets from `base` where `inside` is set, `fill` elsewhere.
inline __m256i GatherPixels(const int* base, __m256i offsets, __m256i inside, __m256i fill) {
#if defined(__x86_64__)
    return _mm256_mask_i32gather_epi32(fill, base, offsets, inside, 1);
#else
    __m128i halves[2] = {_mm256_castsi256_si128(offsets), _mm256_extracti128_si256(offsets, 1)};
    return LoadEach<int32_t>(base, halves, inside, fill);
#endif
}

void NearestRowAvx2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m256i half = _mm256_set1_epi32(128), minusOne = _mm256_set1_epi32(-1);
    const __m256i widthV = _mm256_set1_epi32(s.width), heightV = _mm256_set1_epi32(s.height);
    const __m256i pitchV = _mm256_set1_epi32(static_cast<int>(s.pitch));
    const __m256i fillV = _mm256_set1_epi32(static_cast<int>(s.fillPixel));
    const int* base = reinterpret_cast<const int*>(s.data);
    int column = 0;
    for (; column + 8 <= width; column += 8) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m256i x = Load(rowX + column), y = Load(rowY + column);
        const __m256i sx = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(x, 8), half), 8);
        const __m256i sy = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(y, 8), half), 8);
        // Inside the source and coverage at most 127 (bit 7 clear).
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(Within(sx, minusOne, widthV), Within(sy, minusOne, heightV)),
            _mm256_cmpeq_epi32(_mm256_and_si256(x, half), _mm256_setzero_si256()));
        const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(sy, pitchV), _mm256_slli_epi32(sx, 2));
        const __m256i pixels = GatherPixels(base, offsets, inside, fillV);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column), pixels);
    }
    for (; column < width; ++column) out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
}

// Σ p·w per channel, blue and red in one register's 16-bit halves and green and top in the
// other's: each sum stays below 65536 (the weights add up to 256).
struct ChannelSums {
    __m256i redBlue, topGreen;
    void Add(__m256i p, __m256i w) {
        const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
        redBlue = _mm256_add_epi16(redBlue, _mm256_mullo_epi16(_mm256_and_si256(p, lowBytes), w));
        topGreen =
            _mm256_add_epi16(topGreen, _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 8), lowBytes), w));
    }
    // The sums >> 8 as pixels, top byte 0.
    __m256i Pixels() const {
        return _mm256_or_si256(_mm256_srli_epi16(redBlue, 8), _mm256_and_si256(topGreen, _mm256_set1_epi32(0xFF00)));
    }
};

// The pixel pairs at four of the eight offsets (half 0: the first four), fill pixels where
// `inner` is clear.
inline __m256i PairGather(__m256i offsets, int half, __m256i inner, const int* base, __m256i fillV) {
    const __m128i four = half == 0 ? _mm256_castsi256_si128(offsets) : _mm256_extracti128_si256(offsets, 1);
    const __m256i mask = _mm256_cvtepi32_epi64(half == 0 ? _mm256_castsi256_si128(inner) : _mm256_extracti128_si256(inner, 1));
#if defined(__x86_64__)
    if (_mm256_movemask_pd(_mm256_castsi256_pd(mask)) == 0xF)
        return _mm256_i32gather_epi64(reinterpret_cast<const long long*>(base), four, 1);
    return _mm256_mask_i32gather_epi64(fillV, reinterpret_cast<const long long*>(base), four, mask, 1);
#else
    __m128i halves[2] = {four, _mm_setzero_si128()};
    return LoadEach<int64_t>(base, halves, mask, fillV);
#endif
}
// The first (Even) or second (Odd) pixel of every pair, in pixel order.
inline __m256i Even(const __m256i pairs[2]) {
    const __m256 even = _mm256_shuffle_ps(_mm256_castsi256_ps(pairs[0]), _mm256_castsi256_ps(pairs[1]), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(even), _MM_SHUFFLE(3, 1, 2, 0));
}
inline __m256i Odd(const __m256i pairs[2]) {
    const __m256 odd = _mm256_shuffle_ps(_mm256_castsi256_ps(pairs[0]), _mm256_castsi256_ps(pairs[1]), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(odd), _MM_SHUFFLE(3, 1, 2, 0));
}

void BilinearRowAvx2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m256i w256 = _mm256_set1_epi16(256);
    const __m256i minusOne = _mm256_set1_epi32(-1), minusTwo = _mm256_set1_epi32(-2);
    const __m256i widthV = _mm256_set1_epi32(s.width), heightV = _mm256_set1_epi32(s.height);
    const __m256i lastColumnV = _mm256_set1_epi32(s.width - 1), lastRowV = _mm256_set1_epi32(s.height - 1);
    const __m256i pitchV = _mm256_set1_epi32(static_cast<int>(s.pitch));
    const __m256i fillV = _mm256_set1_epi32(static_cast<int>(s.fillPixel));
    // Byte 1 (the fraction) or byte 0 (the coverage) of each lane into both 16-bit halves.
    const __m256i fractionBytes = _mm256_setr_epi32(0x80018001, 0x80058005, 0x80098009, 0x800D800D, 0x80018001,
                                                    0x80058005, 0x80098009, 0x800D800D);
    const __m256i coverageBytes = _mm256_setr_epi32(0x80008000, 0x80048004, 0x80088008, 0x800C800C, 0x80008000,
                                                    0x80048004, 0x80088008, 0x800C800C);
    const int* top = reinterpret_cast<const int*>(s.data);
    const int* bottom = reinterpret_cast<const int*>(s.data + s.pitch);
    int column = 0;
    for (; column + 8 <= width; column += 8) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m256i x = Load(rowX + column), y = Load(rowY + column);
        const __m256i ix = _mm256_srai_epi32(x, 16), iy = _mm256_srai_epi32(y, 16);
        // inner: all four samples inside; touching: some of them.
        const __m256i inner = _mm256_and_si256(Within(ix, minusOne, lastColumnV), Within(iy, minusOne, lastRowV));
        const __m256i touching = _mm256_and_si256(Within(ix, minusTwo, widthV), Within(iy, minusTwo, heightV));
        if ((Lanes(touching) & ~Lanes(inner)) != 0) {
            // A pixel with some samples inside and some outside: the plain code picks them.
            for (int lane = 0; lane < 8; ++lane)
                out[column + lane] = pixel::Bilinear(s, rowX[column + lane], rowY[column + lane]);
            continue;
        }
        const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(iy, pitchV), _mm256_slli_epi32(ix, 2));
        // Each pixel's left and right samples as one 64-bit pair: half as many elements to gather.
        const __m256i p00p10[2] = {PairGather(offsets, 0, inner, top, fillV), PairGather(offsets, 1, inner, top, fillV)};
        const __m256i p01p11[2] = {PairGather(offsets, 0, inner, bottom, fillV),
                                   PairGather(offsets, 1, inner, bottom, fillV)};
        const __m256i p00 = Even(p00p10), p10 = Odd(p00p10), p01 = Even(p01p11), p11 = Odd(p01p11);
        // The weights in both 16-bit halves of each lane, as ChannelSums takes them.
        const __m256i fx = _mm256_shuffle_epi8(x, fractionBytes), fy = _mm256_shuffle_epi8(y, fractionBytes);
        const __m256i w11 = _mm256_srli_epi16(_mm256_mullo_epi16(fx, fy), 8);  // fx·fy < 65536
        ChannelSums sums{_mm256_setzero_si256(), _mm256_setzero_si256()};
        sums.Add(p00, _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(w256, fx), fy), w11));
        sums.Add(p10, _mm256_sub_epi16(fx, w11));
        sums.Add(p01, _mm256_sub_epi16(fy, w11));
        sums.Add(p11, w11);
        // Coverage c blends in the fill pixel; c = 0 leaves the result as it is.
        const __m256i coverage = _mm256_shuffle_epi8(x, coverageBytes);
        if (_mm256_testz_si256(coverage, coverage)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column), sums.Pixels());
            continue;
        }
        ChannelSums blend{_mm256_setzero_si256(), _mm256_setzero_si256()};
        blend.Add(sums.Pixels(), _mm256_sub_epi16(w256, coverage));
        blend.Add(fillV, coverage);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + column), blend.Pixels());
    }
    for (; column < width; ++column) out[column] = pixel::Bilinear(s, rowX[column], rowY[column]);
}

// The selection view's operations (selection_row.inl): four doubles, so eight pixels a step.
struct SelectionAvx2 {
    using Doubles = __m256d;
    using Pixels = __m256i;
    using Half = __m128i;
    using Near = __m256d;
    static constexpr int kDoubles = 4;
    static Doubles Set1(double v) { return _mm256_set1_pd(v); }
    static Doubles FirstColumns(int64_t xS) {
        const double first = static_cast<double>(0 - xS);
        return _mm256_setr_pd(first, first + 1, first + 2, first + 3);
    }
    static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
    static Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
    static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
    static Doubles Div(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
    static Doubles Min(Doubles a, Doubles b) { return _mm256_min_pd(a, b); }
    static Doubles Abs(Doubles a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static Near NoneNear() { return _mm256_setzero_pd(); }
    static Near Less(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static Near Or(Near a, Near b) { return _mm256_or_pd(a, b); }
    static bool Any(Near a) { return _mm256_movemask_pd(a) != 0; }
    static Pixels LoadPixels(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void StorePixels(uint32_t* p, Pixels v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Pixels ColourOnly(Pixels v) { return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFFFF)); }
    static Half LowHalf(Pixels v) { return _mm256_castsi256_si128(v); }
    static Half HighHalf(Pixels v) { return _mm256_extracti128_si256(v, 1); }
    static Pixels Join(Half low, Half high) { return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1); }
    static Half ShiftRight(Half v, int bits) { return _mm_srli_epi32(v, bits); }
    static Half LowByte(Half v) { return _mm_and_si128(v, _mm_set1_epi32(255)); }
    static Doubles ToDoubles(Half v) { return _mm256_cvtepi32_pd(v); }
    static Half Truncate(Doubles v) { return _mm256_cvttpd_epi32(v); }
    static Half Compose(Half r, Half g, Half b) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
    }
};

#include "filters/tetrafold/selection_row.inl"

constexpr SelectionRowFunction SelectionRowAvx2 = SelectionRow<SelectionAvx2>;

constexpr RenderKernels kAvx2Kernels{NearestRowAvx2, BilinearRowAvx2, SelectionRowAvx2};

}  // namespace

const RenderKernels* RenderKernelsAvx2() noexcept { return &kAvx2Kernels; }

}  // namespace tetrafold

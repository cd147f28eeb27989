// AVX-512 row kernels of the renderer: sixteen pixels per step, the source pixels fetched by
// gathers (masked where a pixel lies outside the source, so it reads the fill pixel) or, for
// bilinear steps whose samples lie close together, by loads of whole stretches of a row.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers trip this warning on their own placeholder operands.
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "filters/tetrafold/render_kernels.h"

namespace tetrafold {
namespace {

inline __m512i Load(const int32_t* p) { return _mm512_loadu_si512(p); }
// Whether 0 <= v < limit, lane by lane.
inline __mmask16 Below(__m512i v, __m512i limit) { return _mm512_cmplt_epu32_mask(v, limit); }
inline bool IsLineAligned(const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) & 63) == 0; }

void NearestRowAvx512(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m512i half = _mm512_set1_epi32(128);
    const __m512i widthV = _mm512_set1_epi32(s.width), heightV = _mm512_set1_epi32(s.height);
    const __m512i pitchV = _mm512_set1_epi32(static_cast<int>(s.pitch));
    const __m512i fillV = _mm512_set1_epi32(static_cast<int>(s.fillPixel));
    int column = 0;
    // Streaming stores need whole aligned lines: the head up to a line boundary is plain code.
    for (; column < width && !IsLineAligned(out + column); ++column)
        out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
    for (; column + 16 <= width; column += 16) {
        // Asking for the step's last point measured faster than for its first.
        if (nextX != nullptr) PrefetchPoint(s, nextX[column + 15], nextY[column + 15]);
        const __m512i x = Load(rowX + column), y = Load(rowY + column);
        const __m512i sx = _mm512_srai_epi32(_mm512_add_epi32(_mm512_srai_epi32(x, 8), half), 8);
        const __m512i sy = _mm512_srai_epi32(_mm512_add_epi32(_mm512_srai_epi32(y, 8), half), 8);
        // Inside the source and coverage at most 127 (bit 7 clear).
        const __mmask16 inside = Below(sx, widthV) & Below(sy, heightV) & _mm512_testn_epi32_mask(x, half);
        const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(sy, pitchV), _mm512_slli_epi32(sx, 2));
        const __m512i pixels = _mm512_mask_i32gather_epi32(fillV, inside, offsets, s.data, 1);
        // The output is not read again here: streaming it past the caches leaves them to the
        // source and the maps.
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out + column), pixels);
    }
    for (; column < width; ++column) out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
    // Streaming stores are weakly ordered: fence them before the row counts as written.
    _mm_sfence();
}

// Σ p·w per channel, blue and red in one register's 16-bit halves and green and top in the
// other's: each sum stays below 65536 (the weights add up to 256).
struct ChannelSums {
    __m512i redBlue, topGreen;
    void Add(__m512i p, __m512i w) {
        const __m512i lowBytes = _mm512_set1_epi32(0x00FF00FF);
        redBlue = _mm512_add_epi16(redBlue, _mm512_mullo_epi16(_mm512_and_si512(p, lowBytes), w));
        topGreen =
            _mm512_add_epi16(topGreen, _mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi32(p, 8), lowBytes), w));
    }
    // The sums >> 8 as pixels, top byte 0.
    __m512i Pixels() const {
        return _mm512_or_si512(_mm512_srli_epi16(redBlue, 8), _mm512_and_si512(topGreen, _mm512_set1_epi32(0xFF00)));
    }
};

// The pixel pairs at eight of the sixteen offsets (half 0: the first eight), fill pixels where
// `inner` is clear.
inline __m512i PairGather(__m512i offsets, int half, __mmask16 inner, const uint8_t* base, __m512i fillV) {
    const __m256i eight = half == 0 ? _mm512_castsi512_si256(offsets) : _mm512_extracti64x4_epi64(offsets, 1);
    const __mmask8 mask = static_cast<__mmask8>(half == 0 ? inner : inner >> 8);
    if (mask == 0xFF) return _mm512_i32gather_epi64(eight, base, 1);
    return _mm512_mask_i32gather_epi64(fillV, mask, eight, base, 1);
}

// Thirty-two pixels of one source row from a column on, which the row must have.
struct Window {
    __m512i left, right;
    Window(const SampleSource& s, int row, int column) {
        const uint32_t* first = SourceRowOf(s, row) + column;
        left = _mm512_loadu_si512(first);
        right = _mm512_loadu_si512(first + 16);
    }
    // The pixels at the window's columns `index` (0 <= index < 32).
    __m512i Pick(__m512i index) const { return _mm512_permutex2var_epi32(left, index, right); }
};

// Neighbouring outputs mostly sample neighbouring source pixels. When every pixel's left
// sample lies less than 31 columns right of lane 0's and its top row is lane 0's or lane 15's,
// two windows per row and permutes fetch the samples: on Zen 4 far faster than gathers.
struct Span {
    int column, firstRow, lastRow;
    __m512i left, right;  // the samples' columns in the windows
    __mmask16 onLastRow;
    bool fits;
    Span(const SampleSource& s, __m512i columns, __m512i rows) {
        column = _mm_cvtsi128_si32(_mm512_castsi512_si128(columns));
        firstRow = _mm_cvtsi128_si32(_mm512_castsi512_si128(rows));
        lastRow = _mm_extract_epi32(_mm512_extracti32x4_epi32(rows, 3), 3);
        left = _mm512_sub_epi32(columns, _mm512_set1_epi32(column));
        right = _mm512_add_epi32(left, _mm512_set1_epi32(1));
        onLastRow = _mm512_cmpeq_epi32_mask(rows, _mm512_set1_epi32(lastRow));
        const __mmask16 onFirstRow = _mm512_cmpeq_epi32_mask(rows, _mm512_set1_epi32(firstRow));
        fits = column + 32 <= s.width && (onFirstRow | onLastRow) == 0xFFFF &&
               Below(left, _mm512_set1_epi32(31)) == 0xFFFF;
    }
};

void BilinearRowAvx512(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m512i oneV = _mm512_set1_epi32(1), w256 = _mm512_set1_epi16(256);
    const __m512i widthPlusOne = _mm512_set1_epi32(s.width + 1), heightPlusOne = _mm512_set1_epi32(s.height + 1);
    const __m512i lastColumnV = _mm512_set1_epi32(s.width - 1), lastRowV = _mm512_set1_epi32(s.height - 1);
    const __m512i pitchV = _mm512_set1_epi32(static_cast<int>(s.pitch));
    const __m512i fillV = _mm512_set1_epi32(static_cast<int>(s.fillPixel));
    // Byte 1 (the fraction) or byte 0 (the coverage) of each lane into both 16-bit halves.
    const __m512i fractionBytes = _mm512_set4_epi32(0x800D800D, 0x80098009, 0x80058005, 0x80018001);
    const __m512i coverageBytes = _mm512_set4_epi32(0x800C800C, 0x80088008, 0x80048004, 0x80008000);
    const uint8_t* top = s.data;
    const uint8_t* bottom = s.data + s.pitch;
    const __m512i evenIndex = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i oddIndex = _mm512_add_epi32(evenIndex, _mm512_set1_epi32(1));
    int column = 0;
    for (; column + 16 <= width; column += 16) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m512i x = Load(rowX + column), y = Load(rowY + column);
        const __m512i ix = _mm512_srai_epi32(x, 16), iy = _mm512_srai_epi32(y, 16);
        // inner: all four samples inside; touching: some of them (-1 <= ix < width, likewise iy).
        const __mmask16 inner = Below(ix, lastColumnV) & Below(iy, lastRowV);
        const __mmask16 touching =
            Below(_mm512_add_epi32(ix, oneV), widthPlusOne) & Below(_mm512_add_epi32(iy, oneV), heightPlusOne);
        if ((touching & ~inner & 0xFFFF) != 0) {
            // A pixel with some samples inside and some outside: the plain code picks them.
            for (int lane = 0; lane < 16; ++lane)
                out[column + lane] = pixel::Bilinear(s, rowX[column + lane], rowY[column + lane]);
            continue;
        }
        __m512i p00, p10, p01, p11;
        if (const Span span(s, ix, iy); inner == 0xFFFF && span.fits) {
            const Window upper(s, span.firstRow, span.column), lower(s, span.firstRow + 1, span.column);
            p00 = upper.Pick(span.left), p10 = upper.Pick(span.right);
            p01 = lower.Pick(span.left), p11 = lower.Pick(span.right);
            if (span.onLastRow != 0xFFFF) {
                const Window lastUpper(s, span.lastRow, span.column), lastLower(s, span.lastRow + 1, span.column);
                p00 = _mm512_mask_mov_epi32(p00, span.onLastRow, lastUpper.Pick(span.left));
                p10 = _mm512_mask_mov_epi32(p10, span.onLastRow, lastUpper.Pick(span.right));
                p01 = _mm512_mask_mov_epi32(p01, span.onLastRow, lastLower.Pick(span.left));
                p11 = _mm512_mask_mov_epi32(p11, span.onLastRow, lastLower.Pick(span.right));
            }
        } else {
            // Pixels with every sample outside read the fill pixel four times.
            const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(iy, pitchV), _mm512_slli_epi32(ix, 2));
            // Each pixel's left and right samples as one 64-bit pair: half as many elements to gather.
            const __m512i topPairs[2] = {PairGather(offsets, 0, inner, top, fillV), PairGather(offsets, 1, inner, top, fillV)};
            const __m512i bottomPairs[2] = {PairGather(offsets, 0, inner, bottom, fillV),
                                            PairGather(offsets, 1, inner, bottom, fillV)};
            p00 = _mm512_permutex2var_epi32(topPairs[0], evenIndex, topPairs[1]);
            p10 = _mm512_permutex2var_epi32(topPairs[0], oddIndex, topPairs[1]);
            p01 = _mm512_permutex2var_epi32(bottomPairs[0], evenIndex, bottomPairs[1]);
            p11 = _mm512_permutex2var_epi32(bottomPairs[0], oddIndex, bottomPairs[1]);
        }
        // The weights in both 16-bit halves of each lane, as ChannelSums takes them.
        const __m512i fx = _mm512_shuffle_epi8(x, fractionBytes), fy = _mm512_shuffle_epi8(y, fractionBytes);
        const __m512i w11 = _mm512_srli_epi16(_mm512_mullo_epi16(fx, fy), 8);  // fx·fy < 65536
        ChannelSums sums{_mm512_setzero_si512(), _mm512_setzero_si512()};
        sums.Add(p00, _mm512_add_epi16(_mm512_sub_epi16(_mm512_sub_epi16(w256, fx), fy), w11));
        sums.Add(p10, _mm512_sub_epi16(fx, w11));
        sums.Add(p01, _mm512_sub_epi16(fy, w11));
        sums.Add(p11, w11);
        // Coverage c blends in the fill pixel; c = 0 leaves the result as it is.
        const __m512i coverage = _mm512_shuffle_epi8(x, coverageBytes);
        if (_mm512_test_epi32_mask(coverage, coverage) == 0) {
            _mm512_storeu_si512(out + column, sums.Pixels());
            continue;
        }
        ChannelSums blend{_mm512_setzero_si512(), _mm512_setzero_si512()};
        blend.Add(sums.Pixels(), _mm512_sub_epi16(w256, coverage));
        blend.Add(fillV, coverage);
        _mm512_storeu_si512(out + column, blend.Pixels());
    }
    for (; column < width; ++column) out[column] = pixel::Bilinear(s, rowX[column], rowY[column]);
}

// The selection view's operations (selection_row.inl): eight doubles, so sixteen pixels a step.
struct SelectionAvx512 {
    using Doubles = __m512d;
    using Pixels = __m512i;
    using Half = __m256i;
    using Near = __mmask8;
    static constexpr int kDoubles = 8;
    static Doubles Set1(double v) { return _mm512_set1_pd(v); }
    static Doubles FirstColumns(int64_t xS) {
        return _mm512_add_pd(_mm512_set1_pd(static_cast<double>(0 - xS)), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
    static Doubles Sub(Doubles a, Doubles b) { return _mm512_sub_pd(a, b); }
    static Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
    static Doubles Div(Doubles a, Doubles b) { return _mm512_div_pd(a, b); }
    static Doubles Min(Doubles a, Doubles b) { return _mm512_min_pd(a, b); }
    static Doubles Abs(Doubles a) { return _mm512_abs_pd(a); }
    static Near NoneNear() { return 0; }
    static Near Less(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static Near Or(Near a, Near b) { return static_cast<Near>(a | b); }
    static bool Any(Near a) { return a != 0; }
    static Pixels LoadPixels(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void StorePixels(uint32_t* p, Pixels v) { _mm512_storeu_si512(p, v); }
    static Pixels ColourOnly(Pixels v) { return _mm512_and_si512(v, _mm512_set1_epi32(0xFFFFFF)); }
    static Half LowHalf(Pixels v) { return _mm512_castsi512_si256(v); }
    static Half HighHalf(Pixels v) { return _mm512_extracti64x4_epi64(v, 1); }
    static Pixels Join(Half low, Half high) { return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1); }
    static Half ShiftRight(Half v, int bits) { return _mm256_srli_epi32(v, bits); }
    static Half LowByte(Half v) { return _mm256_and_si256(v, _mm256_set1_epi32(255)); }
    static Doubles ToDoubles(Half v) { return _mm512_cvtepi32_pd(v); }
    static Half Truncate(Doubles v) { return _mm512_cvttpd_epi32(v); }
    static Half Compose(Half r, Half g, Half b) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
    }
};

#include "filters/tetrafold/selection_row.inl"

constexpr SelectionRowFunction SelectionRowAvx512 = SelectionRow<SelectionAvx512>;

constexpr RenderKernels kAvx512Kernels{NearestRowAvx512, BilinearRowAvx512, SelectionRowAvx512};

}  // namespace

const RenderKernels* RenderKernelsAvx512() noexcept { return &kAvx512Kernels; }

}  // namespace tetrafold

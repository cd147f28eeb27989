// SSE2 row kernels of the renderer: four pixels per step. Without gathers, the source pixels
// are fetched one pixel pair at a time; the index and weight arithmetic is vector code.
#include <emmintrin.h>

#include "filters/tetrafold/render_kernels.h"

namespace tetrafold {
namespace {

// Vector counterpart of pixel::Nearest. The rounding and bounds test run on four lanes at once.
// Each lane that passes then reads its source pixel with a scalar load, because SSE2 has no
// gather.
void NearestRowSse2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    // half rounds the 8-bit fraction up at .5. coverageHalf tests bit 7 of the coverage byte, the
    // vector form of the scalar (x & 255) > 127.
    const __m128i half = _mm_set1_epi32(128), minusOne = _mm_set1_epi32(-1), coverageHalf = _mm_set1_epi32(128);
    const __m128i widthV = _mm_set1_epi32(s.width), heightV = _mm_set1_epi32(s.height);
    int column = 0;
    for (; column + 4 <= width; column += 4) {
        // One prefetch per 16 columns, for the point this column reads in the next row. nextX is
        // null on the last row, so no prefetch happens there.
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowX + column));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowY + column));
        // These are the same arithmetic shifts as the scalar code. For example, x = 0x00018000
        // gives (0x180 + 128) >> 8 = 2, so 1.5 rounds up to column 2.
        const __m128i sx = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(x, 8), half), 8);
        const __m128i sy = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(y, 8), half), 8);
        // Inside the source and coverage at most 127 (bit 7 clear).
        const __m128i inside = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(sx, minusOne), _mm_cmpgt_epi32(widthV, sx)),
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(sy, minusOne), _mm_cmpgt_epi32(heightV, sy)),
                          _mm_cmpeq_epi32(_mm_and_si128(x, coverageHalf), _mm_setzero_si128())));
        // The lane results pass through memory so that the loop below can use each one as a scalar
        // index.
        alignas(16) int32_t columns[4], rows[4], ok[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(columns), sx);
        _mm_store_si128(reinterpret_cast<__m128i*>(rows), sy);
        _mm_store_si128(reinterpret_cast<__m128i*>(ok), inside);
        // Lanes that failed the test never form an address; they take the fill pixel instead.
        for (int lane = 0; lane < 4; ++lane)
            out[column + lane] = ok[lane] != 0 ? SourceRowOf(s, rows[lane])[columns[lane]] : s.fillPixel;
    }
    // The last width % 4 pixels use the scalar function, which gives the same values as the vector
    // steps.
    for (; column < width; ++column) out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
}

// Weight w in both 16-bit halves of each lane.
inline __m128i Both(__m128i w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); }

// Σ p·w per channel, blue and red in one register's 16-bit halves and green and top in the
// other's: each sum stays below 65536 (the weights add up to 256).
struct ChannelSums {
    // Sums of the weighted samples. Both registers must start at zero, as every caller's brace
    // initialisation does.
    __m128i redBlue, topGreen;
    // Masking with 0x00FF00FF splits a pixel into blue (low half) and red (high half). Shifting
    // right by 8 first gives green and the top byte. Each 16-bit product is at most 255 * 256 =
    // 65280, so mullo_epi16 loses nothing.
    void Add(__m128i p, __m128i w) {
        const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
        redBlue = _mm_add_epi16(redBlue, _mm_mullo_epi16(_mm_and_si128(p, lowBytes), w));
        topGreen = _mm_add_epi16(topGreen, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), lowBytes), w));
    }
    // The sums >> 8 as pixels, top byte 0.
    __m128i Pixels() const {
        // Shifting each 16-bit half right by 8 puts blue at bits 0-7 and red at bits 16-23.
        // Keeping bits 8-15 of topGreen is green's sum >> 8, already in place, and the top byte's
        // sum is dropped.
        return _mm_or_si128(_mm_srli_epi16(redBlue, 8), _mm_and_si128(topGreen, _mm_set1_epi32(0xFF00)));
    }
};

// Vector counterpart of pixel::Bilinear, with the same 8-bit weights and channel sums, so an inner
// pixel comes out the same either way. Any group of four that has a lane on the source's border
// goes entirely to the scalar function.
void BilinearRowSse2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m128i byteMask = _mm_set1_epi32(255), w256 = _mm_set1_epi32(256);
    const __m128i minusOne = _mm_set1_epi32(-1), minusTwo = _mm_set1_epi32(-2);
    const __m128i widthV = _mm_set1_epi32(s.width), heightV = _mm_set1_epi32(s.height);
    // Used by the inner test: a pixel's right and lower samples exist only when ix < width - 1 and
    // iy < height - 1.
    const __m128i lastColumnV = _mm_set1_epi32(s.width - 1), lastRowV = _mm_set1_epi32(s.height - 1);
    const __m128i fillV = _mm_set1_epi32(static_cast<int>(s.fillPixel));
    // Where all four samples lie outside, each of them is the fill pixel.
    const uint32_t fillPair[2] = {s.fillPixel, s.fillPixel};
    int column = 0;
    for (; column + 4 <= width; column += 4) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowX + column));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowY + column));
        // ix and iy are the whole source pixel of the top-left sample. Bits 8-15 of x and y hold
        // the fraction, and bits 0-7 hold the coverage.
        const __m128i ix = _mm_srai_epi32(x, 16), iy = _mm_srai_epi32(y, 16);
        // inner: all four samples inside; outside: none of them.
        const __m128i inner = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(ix, minusOne), _mm_cmpgt_epi32(lastColumnV, ix)),
            _mm_and_si128(_mm_cmpgt_epi32(iy, minusOne), _mm_cmpgt_epi32(lastRowV, iy)));
        // ix > -2 and ix < width hold when column ix or column ix + 1 is inside, and likewise for
        // rows. So touches marks lanes with at least one sample inside.
        const __m128i touches = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(ix, minusTwo), _mm_cmpgt_epi32(widthV, ix)),
            _mm_and_si128(_mm_cmpgt_epi32(iy, minusTwo), _mm_cmpgt_epi32(heightV, iy)));
        const int innerMask = _mm_movemask_ps(_mm_castsi128_ps(inner));
        // A lane that touches but is not inner has some samples inside and some outside. The whole
        // group of four then takes the scalar path.
        if ((_mm_movemask_ps(_mm_castsi128_ps(touches)) & ~innerMask) != 0) {
            // A pixel with some samples inside and some outside: the plain code picks them.
            for (int lane = 0; lane < 4; ++lane)
                out[column + lane] = pixel::Bilinear(s, rowX[column + lane], rowY[column + lane]);
            continue;
        }
        alignas(16) int32_t columns[4], rows[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(columns), ix);
        _mm_store_si128(reinterpret_cast<__m128i*>(rows), iy);
        __m128i top[4], bottom[4];
        // Inner lanes read two neighbouring pixels per row, which stay in bounds because
        // columns[lane] + 1 <= width - 1. Lanes entirely outside read fillPair instead, which
        // blends back to the fill pixel exactly because the weights sum to 256.
        for (int lane = 0; lane < 4; ++lane) {
            const bool inside = (innerMask >> lane & 1) != 0;
            const uint32_t* t = inside ? SourceRowOf(s, rows[lane]) + columns[lane] : fillPair;
            const uint32_t* b = inside ? SourceRowOf(s, rows[lane] + 1) + columns[lane] : fillPair;
            top[lane] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t));
            bottom[lane] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
        }
        // Pairs (left, right) of the four pixels regrouped into left and right samples.
        const __m128 top01 = _mm_castsi128_ps(_mm_unpacklo_epi64(top[0], top[1]));
        const __m128 top23 = _mm_castsi128_ps(_mm_unpacklo_epi64(top[2], top[3]));
        const __m128 bottom01 = _mm_castsi128_ps(_mm_unpacklo_epi64(bottom[0], bottom[1]));
        const __m128 bottom23 = _mm_castsi128_ps(_mm_unpacklo_epi64(bottom[2], bottom[3]));
        // Shuffle 2,0,2,0 takes the even elements, the left samples of pixels 0-3; shuffle 3,1,3,1
        // takes the odd ones, the right samples. Float shuffles move the bits unchanged.
        const __m128i p00 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i p10 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i p01 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i p11 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(3, 1, 3, 1)));

        // fx and fy are the fraction bytes, 0..255, the same as in the scalar code.
        const __m128i fx = _mm_and_si128(_mm_srai_epi32(x, 8), byteMask);
        const __m128i fy = _mm_and_si128(_mm_srai_epi32(y, 8), byteMask);
        const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fx, fy), 8);  // fx·fy < 65536
        // Example with fx = 64 and fy = 128: w11 = 32, w10 = 32, w01 = 96 and w00 = 96, adding up
        // to 256. Because w11 <= fx and w11 <= fy, every weight stays non-negative.
        const __m128i w10 = _mm_sub_epi32(fx, w11), w01 = _mm_sub_epi32(fy, w11);
        const __m128i w00 = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(w256, fx), fy), w11);
        // Both() places each weight in both 16-bit halves, so one multiply scales two channels.
        ChannelSums sums{_mm_setzero_si128(), _mm_setzero_si128()};
        sums.Add(p00, Both(w00));
        sums.Add(p10, Both(w10));
        sums.Add(p01, Both(w01));
        sums.Add(p11, Both(w11));
        // Coverage c blends in the fill pixel; c = 0 leaves the result as it is.
        const __m128i coverage = _mm_and_si128(x, byteMask);
        // When all four coverage bytes are zero, every cmpeq lane is all ones and the byte mask is
        // 0xFFFF, so the fill blend is skipped.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(coverage, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), sums.Pixels());
            continue;
        }
        ChannelSums blend{_mm_setzero_si128(), _mm_setzero_si128()};
        // This matches Blend2: the weights 256 - c and c still sum to 256, so the sums fit again.
        // For example, c = 64 gives three quarters of the result and one quarter of the fill.
        blend.Add(sums.Pixels(), Both(_mm_sub_epi32(w256, coverage)));
        blend.Add(fillV, Both(coverage));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), blend.Pixels());
    }
    // Tail of up to three pixels, handled by the scalar function.
    for (; column < width; ++column) out[column] = pixel::Bilinear(s, rowX[column], rowY[column]);
}

// The selection view's operations (selection_row.inl): two doubles, so four pixels a step.
struct SelectionSse2 {
    using Doubles = __m128d;
    using Pixels = __m128i;
    using Half = __m128i;  // two pixels, in the low half
    using Near = __m128d;
    // Number of lanes per Doubles: one 128-bit register holds two doubles.
    static constexpr int kDoubles = 2;
    static Doubles Set1(double v) { return _mm_set1_pd(v); }
    // Lane i holds i - xS, which is the column - edge.xS term of pixel::Selection for columns 0
    // and 1.
    static Doubles FirstColumns(int64_t xS) {
        return _mm_setr_pd(static_cast<double>(0 - xS), static_cast<double>(1 - xS));
    }
    static Doubles Add(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
    static Doubles Sub(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
    static Doubles Mul(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
    static Doubles Div(Doubles a, Doubles b) { return _mm_div_pd(a, b); }
    static Doubles Min(Doubles a, Doubles b) { return _mm_min_pd(a, b); }
    // Clears the sign bit of each double. _mm_set_epi32 lists its arguments from high to low, so
    // both 64-bit lanes get 0x7FFFFFFFFFFFFFFF.
    static Doubles Abs(Doubles a) {
        return _mm_and_pd(a, _mm_castsi128_pd(_mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1)));
    }
    static Near NoneNear() { return _mm_setzero_pd(); }
    static Near Less(Doubles a, Doubles b) { return _mm_cmplt_pd(a, b); }
    static Near Or(Near a, Near b) { return _mm_or_pd(a, b); }
    // movemask_pd collects the sign bits of the two comparison lanes; the result is non-zero if
    // either lane is set.
    static bool Any(Near a) { return _mm_movemask_pd(a) != 0; }
    static Pixels LoadPixels(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void StorePixels(uint32_t* p, Pixels v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // Drops the top byte, leaving the 24-bit colour.
    static Pixels ColourOnly(Pixels v) { return _mm_and_si128(v, _mm_set1_epi32(0xFFFFFF)); }
    static Half LowHalf(Pixels v) { return v; }
    // A byte shift by 8 moves pixels 2 and 3 into the low half.
    static Half HighHalf(Pixels v) { return _mm_srli_si128(v, 8); }
    // Takes the low half of each argument: pixels 0-1 from low and pixels 2-3 from high.
    static Pixels Join(Half low, Half high) { return _mm_unpacklo_epi64(low, high); }
    static Half ShiftRight(Half v, int bits) { return _mm_srli_epi32(v, bits); }
    static Half LowByte(Half v) { return _mm_and_si128(v, _mm_set1_epi32(255)); }
    // _mm_cvtepi32_pd converts only the two lowest 32-bit lanes.
    static Doubles ToDoubles(Half v) { return _mm_cvtepi32_pd(v); }
    // Truncates toward zero. The two results fill the low half, and the upper lanes are zero.
    static Half Truncate(Doubles v) { return _mm_cvttpd_epi32(v); }
    // Red lands at bits 16-23, green at bits 8-15 and blue at bits 0-7, the layout
    // pixel::Selection returns.
    static Half Compose(Half r, Half g, Half b) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
    }
};

#include "filters/tetrafold/selection_row.inl"

// The SelectionRow template instantiated with the SSE2 operations.
constexpr SelectionRowFunction SelectionRowSse2 = SelectionRow<SelectionSse2>;

// Aggregate initialisation is positional, so this order must follow RenderKernels' members, which
// the renderer reads as nearestRow, bilinearRow and selectionRow.
constexpr RenderKernels kSse2Kernels{NearestRowSse2, BilinearRowSse2, SelectionRowSse2};

}  // namespace

// Returns the address of a constant with static storage, so the pointer stays valid for the whole
// program.
const RenderKernels* RenderKernelsSse2() noexcept { return &kSse2Kernels; }

}  // namespace tetrafold

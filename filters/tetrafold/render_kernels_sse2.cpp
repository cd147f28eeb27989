// SSE2 row kernels of the renderer: four pixels per step. Without gathers, the source pixels
// are fetched one pixel pair at a time; the index and weight arithmetic is vector code.
#include <emmintrin.h>

#include "filters/tetrafold/render_kernels.h"

namespace tetrafold {
namespace {

void NearestRowSse2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m128i half = _mm_set1_epi32(128), minusOne = _mm_set1_epi32(-1), coverageHalf = _mm_set1_epi32(128);
    const __m128i widthV = _mm_set1_epi32(s.width), heightV = _mm_set1_epi32(s.height);
    int column = 0;
    for (; column + 4 <= width; column += 4) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowX + column));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowY + column));
        const __m128i sx = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(x, 8), half), 8);
        const __m128i sy = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(y, 8), half), 8);
        // Inside the source and coverage at most 127 (bit 7 clear).
        const __m128i inside = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(sx, minusOne), _mm_cmpgt_epi32(widthV, sx)),
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(sy, minusOne), _mm_cmpgt_epi32(heightV, sy)),
                          _mm_cmpeq_epi32(_mm_and_si128(x, coverageHalf), _mm_setzero_si128())));
        alignas(16) int32_t columns[4], rows[4], ok[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(columns), sx);
        _mm_store_si128(reinterpret_cast<__m128i*>(rows), sy);
        _mm_store_si128(reinterpret_cast<__m128i*>(ok), inside);
        for (int lane = 0; lane < 4; ++lane)
            out[column + lane] = ok[lane] != 0 ? SourceRowOf(s, rows[lane])[columns[lane]] : s.fillPixel;
    }
    for (; column < width; ++column) out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
}

// Weight w in both 16-bit halves of each lane.
inline __m128i Both(__m128i w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); }

// Σ p·w per channel, blue and red in one register's 16-bit halves and green and top in the
// other's: each sum stays below 65536 (the weights add up to 256).
struct ChannelSums {
    __m128i redBlue, topGreen;
    void Add(__m128i p, __m128i w) {
        const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
        redBlue = _mm_add_epi16(redBlue, _mm_mullo_epi16(_mm_and_si128(p, lowBytes), w));
        topGreen = _mm_add_epi16(topGreen, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), lowBytes), w));
    }
    // The sums >> 8 as pixels, top byte 0.
    __m128i Pixels() const {
        return _mm_or_si128(_mm_srli_epi16(redBlue, 8), _mm_and_si128(topGreen, _mm_set1_epi32(0xFF00)));
    }
};

void BilinearRowSse2(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                   const int32_t* nextX, const int32_t* nextY) {
    const __m128i byteMask = _mm_set1_epi32(255), w256 = _mm_set1_epi32(256);
    const __m128i minusOne = _mm_set1_epi32(-1), minusTwo = _mm_set1_epi32(-2);
    const __m128i widthV = _mm_set1_epi32(s.width), heightV = _mm_set1_epi32(s.height);
    const __m128i lastColumnV = _mm_set1_epi32(s.width - 1), lastRowV = _mm_set1_epi32(s.height - 1);
    const __m128i fillV = _mm_set1_epi32(static_cast<int>(s.fillPixel));
    // Where all four samples lie outside, each of them is the fill pixel.
    const uint32_t fillPair[2] = {s.fillPixel, s.fillPixel};
    int column = 0;
    for (; column + 4 <= width; column += 4) {
        if (nextX != nullptr && column % 16 == 0) PrefetchPoint(s, nextX[column], nextY[column]);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowX + column));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowY + column));
        const __m128i ix = _mm_srai_epi32(x, 16), iy = _mm_srai_epi32(y, 16);
        // inner: all four samples inside; outside: none of them.
        const __m128i inner = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(ix, minusOne), _mm_cmpgt_epi32(lastColumnV, ix)),
            _mm_and_si128(_mm_cmpgt_epi32(iy, minusOne), _mm_cmpgt_epi32(lastRowV, iy)));
        const __m128i touches = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(ix, minusTwo), _mm_cmpgt_epi32(widthV, ix)),
            _mm_and_si128(_mm_cmpgt_epi32(iy, minusTwo), _mm_cmpgt_epi32(heightV, iy)));
        const int innerMask = _mm_movemask_ps(_mm_castsi128_ps(inner));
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
        const __m128i p00 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i p10 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i p01 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i p11 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(3, 1, 3, 1)));

        const __m128i fx = _mm_and_si128(_mm_srai_epi32(x, 8), byteMask);
        const __m128i fy = _mm_and_si128(_mm_srai_epi32(y, 8), byteMask);
        const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fx, fy), 8);  // fx·fy < 65536
        const __m128i w10 = _mm_sub_epi32(fx, w11), w01 = _mm_sub_epi32(fy, w11);
        const __m128i w00 = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(w256, fx), fy), w11);
        ChannelSums sums{_mm_setzero_si128(), _mm_setzero_si128()};
        sums.Add(p00, Both(w00));
        sums.Add(p10, Both(w10));
        sums.Add(p01, Both(w01));
        sums.Add(p11, Both(w11));
        // Coverage c blends in the fill pixel; c = 0 leaves the result as it is.
        const __m128i coverage = _mm_and_si128(x, byteMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(coverage, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), sums.Pixels());
            continue;
        }
        ChannelSums blend{_mm_setzero_si128(), _mm_setzero_si128()};
        blend.Add(sums.Pixels(), Both(_mm_sub_epi32(w256, coverage)));
        blend.Add(fillV, Both(coverage));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), blend.Pixels());
    }
    for (; column < width; ++column) out[column] = pixel::Bilinear(s, rowX[column], rowY[column]);
}

// Two pixels of the selection view: the same double operations, in the same order, as the
// plain code, so the bytes agree.
inline __m128i SelectionPair(const __m128d f[4], __m128i pixels) {
    const __m128d k = _mm_mul_pd(f[0], _mm_mul_pd(_mm_mul_pd(f[3], f[2]), f[1]));
    const __m128i byteMask = _mm_set1_epi32(255);
    const __m128d red = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, 16), byteMask));
    const __m128d green = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pixels, 8), byteMask));
    const __m128d blue = _mm_cvtepi32_pd(_mm_and_si128(pixels, byteMask));
    const __m128d newRed =
        _mm_add_pd(_mm_mul_pd(red, k), _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), k), _mm_set1_pd(255.0)));
    const __m128i r = _mm_cvttpd_epi32(newRed), g = _mm_cvttpd_epi32(_mm_mul_pd(green, k));
    const __m128i b = _mm_cvttpd_epi32(_mm_mul_pd(blue, k));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
}

void SelectionRowSse2(const SelectionEdge edges[4], int row, const uint32_t* in, int width, uint32_t* out) {
    __m128d rowTerm[4], dr[4], length[4], columnDiff[4];
    for (int e = 0; e < 4; ++e) {
        rowTerm[e] = _mm_set1_pd(static_cast<double>(row - edges[e].rS) * static_cast<double>(edges[e].dx));
        dr[e] = _mm_set1_pd(static_cast<double>(edges[e].dr));
        length[e] = _mm_set1_pd(edges[e].length);
        // Columns minus the start corner: whole numbers, exact in doubles.
        columnDiff[e] = _mm_setr_pd(static_cast<double>(0 - edges[e].xS), static_cast<double>(1 - edges[e].xS));
    }
    const __m128d two = _mm_set1_pd(2.0), four = _mm_set1_pd(4.0), one = _mm_set1_pd(1.0);
    const __m128d absMask = _mm_castsi128_pd(_mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1));
    const __m128i colourMask = _mm_set1_epi32(0xFFFFFF);
    int column = 0;
    for (; column + 4 <= width; column += 4) {
        __m128d distance[2][4];
        __m128d near = _mm_setzero_pd();
        for (int e = 0; e < 4; ++e) {
            for (int h = 0; h < 2; ++h) {
                const __m128d diff = h == 0 ? columnDiff[e] : _mm_add_pd(columnDiff[e], two);
                const __m128d cross = _mm_sub_pd(_mm_mul_pd(diff, dr[e]), rowTerm[e]);
                distance[h][e] = _mm_and_pd(cross, absMask);
                // Farther than one length from the line the factor is 1; a zero length never counts.
                near = _mm_or_pd(near, _mm_cmplt_pd(distance[h][e], length[e]));
            }
            columnDiff[e] = _mm_add_pd(columnDiff[e], four);
        }
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + column));
        if (_mm_movemask_pd(near) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), _mm_and_si128(pixels, colourMask));
            continue;
        }
        __m128i result[2];
        for (int h = 0; h < 2; ++h) {
            __m128d f[4];
            for (int e = 0; e < 4; ++e) {
                // min returns its second operand for NaN (a zero-length edge): factor 1 as in the plain code.
                f[e] = _mm_min_pd(_mm_div_pd(distance[h][e], length[e]), one);
            }
            result[h] = SelectionPair(f, h == 0 ? pixels : _mm_srli_si128(pixels, 8));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + column), _mm_unpacklo_epi64(result[0], result[1]));
    }
    for (; column < width; ++column) out[column] = pixel::Selection(edges, column, row, in[column]);
}

constexpr RenderKernels kSse2Kernels{NearestRowSse2, BilinearRowSse2, SelectionRowSse2};

}  // namespace

const RenderKernels* RenderKernelsSse2() noexcept { return &kSse2Kernels; }

}  // namespace tetrafold

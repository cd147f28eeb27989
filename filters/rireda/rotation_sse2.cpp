// Interior run on SSE2: one pixel per step. Each pair of horizontal taps is
// interleaved byte by byte and widened, so one multiply-add with a packed weight
// pair gives the blue, green, red and top-byte sums of two taps at once.
#include <emmintrin.h>

#include "filters/rireda/rotation_kernels.h"

namespace rireda {

namespace {

// [p0 p1 p2 p3] → bytes b0 b1 g0 g1 r0 r1 a0 a1 b2 b3 g2 g3 r2 r3 a2 a3.
inline __m128i InterleavePairs(__m128i v) {
    const __m128i s = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_unpacklo_epi8(s, _mm_srli_si128(s, 8));
}

// (Σ w·c + 8192) >> 14 of four pixels, per byte, as four 32-bit lanes.
inline __m128i FourTaps(__m128i pixels, __m128i w01, __m128i w23) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = InterleavePairs(pixels);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), w01),
                                      _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), w23));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
}

}  // namespace

void InteriorRun_SSE2(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                      int32_t count, const int16_t* weights, uint32_t* out) {
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t* p = source + ((y >> 32) - 1) * pitch + ((x >> 32) - 1) * 4;
        const __m128i ex = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * ((x >> 24) & 255)));
        const __m128i ey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8 * ((y >> 24) & 255)));
        const __m128i wx01 = _mm_shuffle_epi32(ex, 0x00), wx23 = _mm_shuffle_epi32(ex, 0xAA);
        const __m128i r0 = FourTaps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wx01, wx23);
        const __m128i r1 = FourTaps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pitch)), wx01, wx23);
        const __m128i r2 = FourTaps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * pitch)), wx01, wx23);
        const __m128i r3 = FourTaps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * pitch)), wx01, wx23);
        // Clamped to bytes before the vertical pass: the four row results as pixels.
        const __m128i rows = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        const __m128i v = FourTaps(rows, _mm_shuffle_epi32(ey, 0x00), _mm_shuffle_epi32(ey, 0xAA));
        const __m128i packed = _mm_packs_epi32(v, v);
        out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
        x += stepX;
        y += stepY;
    }
}

}  // namespace rireda

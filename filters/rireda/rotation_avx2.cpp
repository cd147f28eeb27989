// Interior run on AVX2: two pixels per step, one in each 128-bit lane; every
// operation stays inside its lane, so each lane computes what the SSE2 run does.
#include <immintrin.h>

#include "filters/rireda/rotation_kernels.h"

namespace rireda {

namespace {

// Puts the 16 bytes at a in the low 128-bit lane and those at b in the high lane, so lane 0 always
// works on the first pixel of the pair and lane 1 on the second.
inline __m256i LoadPair(const uint8_t* a, const uint8_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Four-tap filter per lane: the bytes of taps 0–1 and 2–3 are widened to 16 bits and
// multiply-added with weight pairs, giving each channel's weighted sum as a 32-bit value.
inline __m256i FourTaps(__m256i pixels, __m256i w01, __m256i w23) {
    // Bytes of neighbouring taps side by side: b0 b1 g0 g1 r0 r1 a0 a1 b2 b3 ...
    const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                                           0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i x = _mm256_shuffle_epi8(pixels, order);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(x, zero), w01),
                                         _mm256_madd_epi16(_mm256_unpackhi_epi8(x, zero), w23));
    // Adding 8192 before the shift by 14 rounds to nearest: four taps of value 200 with weights
    // summing to 16384 give 200.
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(8192)), 14);
}

}  // namespace

// Positions are 32.32 fixed point: x >> 32 is the column, and (x >> 24) & 255 picks one of 256
// weight entries of eight 16-bit values. No bounds are checked, so each position needs rows y−1 to
// y+2 and columns x−1 to x+2 inside the source.
void InteriorRun_AVX2(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                      int32_t count, const int16_t* weights, uint32_t* out) {
    int32_t k = 0;
    for (; k + 2 <= count; k += 2) {
        const int64_t x1 = x + stepX, y1 = y + stepY;
        // Taps start one row above and one column left of the integer position; integer column 10
        // gives byte offset 36, covering columns 9 to 12.
        const uint8_t* a = source + ((y >> 32) - 1) * pitch + ((x >> 32) - 1) * 4;
        const uint8_t* b = source + ((y1 >> 32) - 1) * pitch + ((x1 >> 32) - 1) * 4;
        const __m256i ex = LoadPair(reinterpret_cast<const uint8_t*>(weights + 8 * ((x >> 24) & 255)),
                                    reinterpret_cast<const uint8_t*>(weights + 8 * ((x1 >> 24) & 255)));
        const __m256i ey = LoadPair(reinterpret_cast<const uint8_t*>(weights + 8 * ((y >> 24) & 255)),
                                    reinterpret_cast<const uint8_t*>(weights + 8 * ((y1 >> 24) & 255)));
        // Dword 0 of an entry holds the weights of taps 0 and 1, dword 2 those of taps 2 and 3;
        // broadcasting each inside its lane pairs it with the interleaved bytes.
        const __m256i wx01 = _mm256_shuffle_epi32(ex, 0x00), wx23 = _mm256_shuffle_epi32(ex, 0xAA);
        const __m256i r0 = FourTaps(LoadPair(a, b), wx01, wx23);
        const __m256i r1 = FourTaps(LoadPair(a + pitch, b + pitch), wx01, wx23);
        const __m256i r2 = FourTaps(LoadPair(a + 2 * pitch, b + 2 * pitch), wx01, wx23);
        const __m256i r3 = FourTaps(LoadPair(a + 3 * pitch, b + 3 * pitch), wx01, wx23);
        // Saturating packs clamp each row result to 0..255 and line up the four row pixels in each
        // lane, so the vertical pass can reuse FourTaps with the y weights.
        const __m256i rows = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
        const __m256i v = FourTaps(rows, _mm256_shuffle_epi32(ey, 0x00), _mm256_shuffle_epi32(ey, 0xAA));
        const __m256i packed = _mm256_packs_epi32(v, v);
        const __m256i bytes = _mm256_packus_epi16(packed, packed);
        // Dword 0 of each lane holds that lane's pixel.
        const __m256i both = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(both));
        x += 2 * stepX;
        y += 2 * stepY;
    }
    // An odd last pixel goes to the SSE2 run from the already advanced x and y; a count of zero or
    // less writes nothing.
    if (k < count) InteriorRun_SSE2(source, pitch, x, y, stepX, stepY, count - k, weights, out + k);
}

}  // namespace rireda

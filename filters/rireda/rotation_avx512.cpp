// Interior run on AVX-512 (BW): four pixels per step, one in each 128-bit lane;
// every operation stays inside its lane, as in the SSE2 and AVX2 runs.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "filters/rireda/rotation_kernels.h"

namespace rireda {

namespace {

// Loads 16 bytes from each of four pointers, all shifted by the same offset, into lanes 0 to 3;
// the zero-extended first load leaves the upper lanes defined before the inserts fill them.
inline __m512i LoadFour(const uint8_t* const* p, ptrdiff_t offset) {
    __m512i v = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p[0] + offset)));
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[1] + offset)), 1);
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[2] + offset)), 2);
    return _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p[3] + offset)), 3);
}

inline __m512i FourTaps(__m512i pixels, __m512i w01, __m512i w23) {
    // The byte shuffle acts inside each 128-bit lane, so the one pattern is broadcast to all four
    // lanes.
    const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i x = _mm512_shuffle_epi8(pixels, order);
    const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi8(x, zero), w01),
                                         _mm512_madd_epi16(_mm512_unpackhi_epi8(x, zero), w23));
    // Rounds to nearest at 14 fractional bits, so a weight set summing to 16384 leaves a flat area
    // unchanged.
    return _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(8192)), 14);
}

}  // namespace

// Uses the same fixed-point positions and the same interior precondition as the narrower runs, but
// handles four consecutive positions per step.
void InteriorRun_AVX512(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX,
                        int64_t stepY, int32_t count, const int16_t* weights, uint32_t* out) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const uint8_t* taps[4];
        const uint8_t* wx[4];
        const uint8_t* wy[4];
        int64_t px = x, py = y;
        // Gathers the tap origin and both weight entries of x, x+stepX, x+2·stepX and x+3·stepX;
        // on exit px and py are one step past the fourth position, which is the next start.
        for (int n = 0; n < 4; ++n, px += stepX, py += stepY) {
            taps[n] = source + ((py >> 32) - 1) * pitch + ((px >> 32) - 1) * 4;
            wx[n] = reinterpret_cast<const uint8_t*>(weights + 8 * ((px >> 24) & 255));
            wy[n] = reinterpret_cast<const uint8_t*>(weights + 8 * ((py >> 24) & 255));
        }
        // LoadFour with offset 0 serves the weight entries; the tap rows below use offsets of
        // whole pitches.
        const __m512i ex = LoadFour(wx, 0), ey = LoadFour(wy, 0);
        // _MM_PERM_AAAA and _MM_PERM_CCCC broadcast dwords 0 and 2 of each lane's entry: the
        // weights of taps 0–1 and 2–3.
        const __m512i wx01 = _mm512_shuffle_epi32(ex, _MM_PERM_AAAA), wx23 = _mm512_shuffle_epi32(ex, _MM_PERM_CCCC);
        const __m512i r0 = FourTaps(LoadFour(taps, 0), wx01, wx23);
        const __m512i r1 = FourTaps(LoadFour(taps, pitch), wx01, wx23);
        const __m512i r2 = FourTaps(LoadFour(taps, 2 * pitch), wx01, wx23);
        const __m512i r3 = FourTaps(LoadFour(taps, 3 * pitch), wx01, wx23);
        const __m512i rows = _mm512_packus_epi16(_mm512_packs_epi32(r0, r1), _mm512_packs_epi32(r2, r3));
        const __m512i v = FourTaps(rows, _mm512_shuffle_epi32(ey, _MM_PERM_AAAA), _mm512_shuffle_epi32(ey, _MM_PERM_CCCC));
        const __m512i packed = _mm512_packs_epi32(v, v);
        const __m512i bytes = _mm512_packus_epi16(packed, packed);
        // After the two packs, each lane's pixel sits in its dword 0; indices 0, 4, 8 and 12
        // gather them into the low 128 bits in position order for one 16-byte store.
        const __m512i four = _mm512_permutexvar_epi32(
            _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm512_castsi512_si128(four));
        x = px;
        y = py;
    }
    // One to three leftover pixels go to the AVX2 run, which does a pair and passes any last odd
    // pixel to SSE2.
    if (k < count) InteriorRun_AVX2(source, pitch, x, y, stepX, stepY, count - k, weights, out + k);
}

}  // namespace rireda

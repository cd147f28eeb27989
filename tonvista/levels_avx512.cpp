// Lookup of all four lanes at once: sixteen pixels per step, each byte looked up in its
// lane's table with byte permutes over 128-entry table halves.
#include <immintrin.h>

#include "tonvista/levels.h"

namespace tonvista {

void MapRow_AVX512VBMI(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables) {
    // chunk[lane][half]: entries half*128 .. half*128+127 of the lane's table.
    __m512i chunk[kLanes][2][2];
    for (int lane = 0; lane < kLanes; ++lane)
        for (int half = 0; half < 2; ++half)
            for (int part = 0; part < 2; ++part)
                chunk[lane][half][part] = _mm512_loadu_si512(tables[lane] + half * 128 + part * 64);
    const __mmask64 laneMask[kLanes] = {0x1111111111111111ull, 0x2222222222222222ull, 0x4444444444444444ull,
                                        0x8888888888888888ull};
    for (int x = 0; x < width; x += 16) {
        const int count = width - x < 16 ? width - x : 16;
        const __mmask16 pixels = static_cast<__mmask16>((1u << count) - 1);
        const __m512i in = _mm512_maskz_loadu_epi32(pixels, source + x);
        const __mmask64 high = _mm512_movepi8_mask(in);
        __m512i out = _mm512_setzero_si512();
        for (int lane = 0; lane < kLanes; ++lane) {
            const __m512i low = _mm512_maskz_permutex2var_epi8(laneMask[lane] & ~high, chunk[lane][0][0], in,
                                                               chunk[lane][0][1]);
            const __m512i top = _mm512_maskz_permutex2var_epi8(laneMask[lane] & high, chunk[lane][1][0], in,
                                                               chunk[lane][1][1]);
            out = _mm512_ternarylogic_epi32(out, low, top, 0xFE);  // out | low | top
        }
        _mm512_mask_storeu_epi32(destination + x, pixels, out);
    }
}

}  // namespace tonvista

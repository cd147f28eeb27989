// AVX-512 row kernels that widen and store with the byte permutes of VBMI (fewer
// shuffles than the AVX-512BW set); chosen only where the processor reports VBMI.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "filters/calmora/smoothing_kernels.h"

namespace calmora {
namespace {

#include "filters/calmora/smoothing_avx512_vector.inl"

/// Avx512 storing with VBMI: one two-source byte permute per 16 output pixels picks blue, green and
/// red out of the packed planes and zeroes the top byte.
struct Avx512Vbmi : Avx512 {
    static void StorePixels(uint32_t* destination, const uint32_t* source, const Vec* out, bool keepTop) {
        // Per 128-bit quarter k: blue then green of pixels 8k..8k+7; red then zeros.
        const Vec blueGreen = _mm512_packus_epi16(out[0], out[1]);
        const Vec red = _mm512_packus_epi16(out[2], _mm512_setzero_si512());
        const __mmask64 colours = 0x7777777777777777ull;
        StoreWithTop(destination, source,
                     _mm512_maskz_permutex2var_epi8(colours, blueGreen, _mm512_load_si512(kPixelBytes[0]), red),
                     _mm512_maskz_permutex2var_epi8(colours, blueGreen, _mm512_load_si512(kPixelBytes[1]), red), keepTop);
    }

    // Byte 4p + c of Pixel p (of 16) as an index into [blueGreen, red] (red from 64 on).
#define CALMORA_PIXEL(p)                                                                            \
    static_cast<uint8_t>(16 * ((p) / 8) + (p) % 8), static_cast<uint8_t>(16 * ((p) / 8) + 8 + (p) % 8), \
        static_cast<uint8_t>(64 + 16 * ((p) / 8) + (p) % 8), 0
#define CALMORA_PIXELS(p) CALMORA_PIXEL(p), CALMORA_PIXEL(p + 1), CALMORA_PIXEL(p + 2), CALMORA_PIXEL(p + 3)
    alignas(64) static constexpr uint8_t kPixelBytes[2][64] = {
        {CALMORA_PIXELS(0), CALMORA_PIXELS(4), CALMORA_PIXELS(8), CALMORA_PIXELS(12)},
        {CALMORA_PIXELS(16), CALMORA_PIXELS(20), CALMORA_PIXELS(24), CALMORA_PIXELS(28)}};
#undef CALMORA_PIXELS
#undef CALMORA_PIXEL
};

#include "filters/calmora/smoothing_kernels.inl"

// Byte 4i + c of 32 Pixels to word i of plane c: one two-source byte permute per plane,
// the high bytes zeroed by the mask.
void ToPlanesAvx512Vbmi(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red) {
#define CALMORA_WORD(i, c) static_cast<uint8_t>(4 * (i) + (c)), 0
#define CALMORA_WORDS(i, c) CALMORA_WORD(i, c), CALMORA_WORD(i + 1, c), CALMORA_WORD(i + 2, c), CALMORA_WORD(i + 3, c)
#define CALMORA_PLANE(c)                                                                                   \
    {CALMORA_WORDS(0, c), CALMORA_WORDS(4, c), CALMORA_WORDS(8, c), CALMORA_WORDS(12, c), CALMORA_WORDS(16, c), \
     CALMORA_WORDS(20, c), CALMORA_WORDS(24, c), CALMORA_WORDS(28, c)}
    alignas(64) static constexpr uint8_t kPlaneBytes[3][64] = {CALMORA_PLANE(0), CALMORA_PLANE(1), CALMORA_PLANE(2)};
#undef CALMORA_PLANE
#undef CALMORA_WORDS
#undef CALMORA_WORD
    const __mmask64 lowBytes = 0x5555555555555555ull;
    const __m512i blueBytes = _mm512_load_si512(kPlaneBytes[0]), greenBytes = _mm512_load_si512(kPlaneBytes[1]),
                  redBytes = _mm512_load_si512(kPlaneBytes[2]);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m512i a = _mm512_loadu_si512(row + x), b = _mm512_loadu_si512(row + x + 16);
        _mm512_storeu_si512(blue + x, _mm512_maskz_permutex2var_epi8(lowBytes, a, blueBytes, b));
        _mm512_storeu_si512(green + x, _mm512_maskz_permutex2var_epi8(lowBytes, a, greenBytes, b));
        _mm512_storeu_si512(red + x, _mm512_maskz_permutex2var_epi8(lowBytes, a, redBytes, b));
    }
    ToPlanesTail(row, x, width, blue, green, red);
}

constexpr RowKernels kAvx512VbmiKernels = MakeRowKernels<Avx512Vbmi>(&ToPlanesAvx512Vbmi);

}  // namespace

const RowKernels* RowKernelsAvx512Vbmi() noexcept { return &kAvx512VbmiKernels; }

}  // namespace calmora

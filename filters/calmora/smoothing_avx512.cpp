// AVX-512BW row kernels: thirty-two pixels of one plane per register. A second set
// widens and stores with the byte permutes of VBMI, where the machine has them.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "filters/calmora/smoothing_kernels.h"

namespace calmora {
namespace {

struct Avx512 {
    using Vec = __m512i;
    using Count = __m128i;
    static constexpr int kLanes = 32;
    static Vec Load(const int16_t* p) { return _mm512_loadu_si512(p); }
    static Vec Zero() { return _mm512_setzero_si512(); }
    static Vec Set1(int16_t v) { return _mm512_set1_epi16(v); }
    static Count MakeCount(int n) { return _mm_cvtsi32_si128(n); }
    static Vec Add(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
    static Vec Mullo(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
    static Vec AddsSigned(Vec a, Vec b) { return _mm512_adds_epi16(a, b); }
    static Vec SubsUnsigned(Vec a, Vec b) { return _mm512_subs_epu16(a, b); }
    static Vec ShiftRightHalf(Vec a) { return _mm512_srai_epi16(a, 1); }
    static Vec ShiftRightQuarter(Vec a) { return _mm512_srli_epi16(a, 2); }
    static Vec ShiftLeft16(Vec a) { return _mm512_slli_epi16(a, 4); }
    static Vec Sra(Vec a, Count n) { return _mm512_sra_epi16(a, n); }
    static Vec MulHigh(Vec a, Vec b) { return _mm512_mulhi_epi16(a, b); }

    static void StorePixels(uint32_t* destination, const uint32_t* source, const Vec* out, bool keepTop) {
        // Per 128-bit quarter k: pixels 8k..8k+7 go through the same steps as on SSE2.
        const Vec blueGreen = _mm512_packus_epi16(out[0], out[1]);
        const Vec red = _mm512_packus_epi16(out[2], _mm512_setzero_si512());
        const Vec blueRed = _mm512_unpacklo_epi8(blueGreen, red);
        const Vec greenZero = _mm512_unpackhi_epi8(blueGreen, red);
        const Vec low = _mm512_unpacklo_epi8(blueRed, greenZero);   // quarter k: pixels 8k..8k+3
        const Vec high = _mm512_unpackhi_epi8(blueRed, greenZero);  // quarter k: pixels 8k+4..8k+7
        StoreWithTop(destination, source, _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high),
                     _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high), keepTop);
    }

    /// Stores 32 Pixels whose top bytes are zero, with the source's top bytes put in first
    /// where they are kept.
    static void StoreWithTop(uint32_t* destination, const uint32_t* source, Vec first, Vec second, bool keepTop) {
        if (keepTop) {
            // first | (top & source): one bitwise select each.
            const Vec top = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
            first = _mm512_ternarylogic_epi32(first, top, _mm512_loadu_si512(source), 0xF8);
            second = _mm512_ternarylogic_epi32(second, top, _mm512_loadu_si512(source + 16), 0xF8);
        }
        _mm512_storeu_si512(destination, first);
        _mm512_storeu_si512(destination + 16, second);
    }
};

/// The same with VBMI: one two-source byte permute per 16 output pixels picks blue, green and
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

// Sixteen pixels to [blue x16, green x16, red x16, top x16] bytes: gather within
// each 128-bit quarter, then put the quarters' groups of four side by side.
__m512i GatherChannels(const uint32_t* pixels) {
    const __m512i byChannel = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m512i grouped = _mm512_shuffle_epi8(_mm512_loadu_si512(pixels), byChannel);
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), grouped);
}

void ToPlanesAvx512(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m512i a = GatherChannels(row + x), b = GatherChannels(row + x + 16);
        const __m512i blueGreen = _mm512_permutex2var_epi64(a, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), b);
        const __m512i redTop = _mm512_permutex2var_epi64(a, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), b);
        _mm512_storeu_si512(blue + x, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(blueGreen)));
        _mm512_storeu_si512(green + x, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(blueGreen, 1)));
        _mm512_storeu_si512(red + x, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(redTop)));
    }
    ToPlanesTail(row, x, width, blue, green, red);
}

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

constexpr RowKernels kAvx512Kernels = MakeRowKernels<Avx512>(&ToPlanesAvx512);
constexpr RowKernels kAvx512VbmiKernels = MakeRowKernels<Avx512Vbmi>(&ToPlanesAvx512Vbmi);

}  // namespace

const RowKernels* RowKernelsAvx512() noexcept { return &kAvx512Kernels; }
const RowKernels* RowKernelsAvx512Vbmi() noexcept { return &kAvx512VbmiKernels; }

}  // namespace calmora

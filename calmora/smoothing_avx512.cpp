// AVX-512BW row kernels: thirty-two pixels of one plane per register.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "calmora/smoothing_kernels.h"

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
        Vec first = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high);
        Vec second = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high);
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

#include "calmora/smoothing_kernels.inl"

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

constexpr RowKernels kAvx512Kernels = MakeRowKernels<Avx512>(&ToPlanesAvx512);

}  // namespace

const RowKernels* RowKernelsAvx512() noexcept { return &kAvx512Kernels; }

}  // namespace calmora

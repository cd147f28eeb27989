// AVX-512BW row kernels: thirty-two pixels of one plane per register.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "filters/calmora/smoothing_kernels.h"

namespace calmora {
namespace {

#include "filters/calmora/smoothing_avx512_vector.inl"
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

constexpr RowKernels kAvx512Kernels = MakeRowKernels<Avx512>(&ToPlanesAvx512);

}  // namespace

const RowKernels* RowKernelsAvx512() noexcept { return &kAvx512Kernels; }

}  // namespace calmora

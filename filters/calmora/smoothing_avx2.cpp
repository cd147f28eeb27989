// AVX2 row kernels: sixteen pixels of one plane per register.
#include <immintrin.h>

#include "filters/calmora/smoothing_kernels.h"

namespace calmora {
namespace {

struct Avx2 {
    using Vec = __m256i;
    using Count = __m128i;
    // Sixteen 16-bit values fill one 256-bit register, so each vector covers sixteen pixels of one
    // plane.
    static constexpr int kLanes = 16;
    static Vec Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static Vec Zero() { return _mm256_setzero_si256(); }
    static Vec Set1(int16_t v) { return _mm256_set1_epi16(v); }
    // The shift count sits in the low 64 bits of a 128-bit register; a count above 15 fills each
    // lane with its sign bit.
    static Count MakeCount(int n) { return _mm_cvtsi32_si128(n); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    static Vec Mullo(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    static Vec AddsSigned(Vec a, Vec b) { return _mm256_adds_epi16(a, b); }
    // Saturates at zero, so a subtraction that would go negative gives 0 instead of wrapping.
    static Vec SubsUnsigned(Vec a, Vec b) { return _mm256_subs_epu16(a, b); }
    // An arithmetic shift, so it rounds toward minus infinity like the reference's difference >>
    // 1.
    static Vec ShiftRightHalf(Vec a) { return _mm256_srai_epi16(a, 1); }
    static Vec ShiftRightQuarter(Vec a) { return _mm256_srli_epi16(a, 2); }
    static Vec ShiftLeft16(Vec a) { return _mm256_slli_epi16(a, 4); }
    static Vec Sra(Vec a, Count n) { return _mm256_sra_epi16(a, n); }
    // Keeps the high 16 bits of each signed product. With the multiplier m << (16 - s2) prepared
    // by SmoothVectorRows, this gives (a·m) >> s2: for m = 5, s2 = 7 and a = 1000, 1000·2560 >> 16
    // = 39, the same as 5000 >> 7.
    static Vec MulHigh(Vec a, Vec b) { return _mm256_mulhi_epi16(a, b); }

    // Packing with unsigned saturation clamps each channel to 0..255. Pixels are then rebuilt as
    // blue, green, red and a zero top byte; keepTop ORs in the source pixel's top byte.
    static void StorePixels(uint32_t* destination, const uint32_t* source, const Vec* out, bool keepTop) {
        // Per 128-bit half h: pixels 8h..8h+7 go through the same steps as on SSE2.
        const Vec blueGreen = _mm256_packus_epi16(out[0], out[1]);
        // Packing red against zeros is what leaves each output pixel's top byte at zero.
        const Vec red = _mm256_packus_epi16(out[2], _mm256_setzero_si256());
        const Vec blueRed = _mm256_unpacklo_epi8(blueGreen, red);
        const Vec greenZero = _mm256_unpackhi_epi8(blueGreen, red);
        const Vec low = _mm256_unpacklo_epi8(blueRed, greenZero);   // pixels 0-3, 8-11
        const Vec high = _mm256_unpackhi_epi8(blueRed, greenZero);  // pixels 4-7, 12-15
        // Packs and unpacks stay within 128-bit halves, so 0x20 joins the low halves (pixels 0-7)
        // and 0x31 joins the high halves (pixels 8-15).
        Vec first = _mm256_permute2x128_si256(low, high, 0x20);
        Vec second = _mm256_permute2x128_si256(low, high, 0x31);
        if (keepTop) {
            const Vec top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
            first = _mm256_or_si256(first,
                                    _mm256_and_si256(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source))));
            second = _mm256_or_si256(
                second, _mm256_and_si256(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 8))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 8), second);
    }
};

#include "filters/calmora/smoothing_kernels.inl"

// Eight pixels to [blue x8, green x8, red x8, top x8] bytes: gather within each
// 128-bit half, then put the halves' groups of four side by side.
__m256i GatherChannels(const uint32_t* pixels) {
    const __m256i byChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                               0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i grouped =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)), byChannel);
    return _mm256_permutevar8x32_epi32(grouped, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

void ToPlanesAvx2(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red) {
    int x = 0;
    // Sixteen pixels per step; ToPlanesTail widens the columns left over.
    for (; x + 16 <= width; x += 16) {
        const __m256i a = GatherChannels(row + x), b = GatherChannels(row + x + 8);
        const __m128i aLow = _mm256_castsi256_si128(a), bLow = _mm256_castsi256_si128(b);
        // The upper halves of a and b hold red then top bytes; unpacklo_epi64 keeps only the reds.
        // The lower halves give blues with unpacklo and greens with unpackhi, and cvtepu8
        // zero-extends each byte to 16 bits.
        const __m128i reds = _mm_unpacklo_epi64(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blue + x), _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(aLow, bLow)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(green + x), _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(aLow, bLow)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(red + x), _mm256_cvtepu8_epi16(reds));
    }
    ToPlanesTail(row, x, width, blue, green, red);
}

constexpr RowKernels kAvx2Kernels = MakeRowKernels<Avx2>(&ToPlanesAvx2);

}  // namespace

// Returns the address of the constant table, which smoothing.cpp lists at kAvx2.
const RowKernels* RowKernelsAvx2() noexcept { return &kAvx2Kernels; }

}  // namespace calmora

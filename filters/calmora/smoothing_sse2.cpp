// SSE2 row kernels: eight pixels of one plane per register.
#include <emmintrin.h>

#include "filters/calmora/smoothing_kernels.h"

namespace calmora {
namespace {

// The vector operations MakeRowKernels is instantiated with, each acting on eight signed 16-bit
// lanes of one plane.
struct Sse2 {
    using Vec = __m128i;
    using Count = __m128i;
    static constexpr int kLanes = 8;
    static Vec Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vec Zero() { return _mm_setzero_si128(); }
    static Vec Set1(int16_t v) { return _mm_set1_epi16(v); }
    // _mm_sra_epi16 reads its shift count from the low 64 bits of a register, so the count is
    // placed there rather than broadcast.
    static Count MakeCount(int n) { return _mm_cvtsi32_si128(n); }
    static Vec Add(Vec a, Vec b) { return _mm_add_epi16(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
    static Vec Mullo(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
    static Vec AddsSigned(Vec a, Vec b) { return _mm_adds_epi16(a, b); }
    // Unsigned saturation stops at zero, so a larger b gives 0 instead of wrapping.
    static Vec SubsUnsigned(Vec a, Vec b) { return _mm_subs_epu16(a, b); }
    // The arithmetic shift keeps the sign of negative lanes; ShiftRightQuarter's shift is logical
    // and fills with zeros.
    static Vec ShiftRightHalf(Vec a) { return _mm_srai_epi16(a, 1); }
    static Vec ShiftRightQuarter(Vec a) { return _mm_srli_epi16(a, 2); }
    // Shifts by 4, which multiplies each lane by 16.
    static Vec ShiftLeft16(Vec a) { return _mm_slli_epi16(a, 4); }
    static Vec Sra(Vec a, Count n) { return _mm_sra_epi16(a, n); }
    // Keeps the high half of each signed 32-bit product, that is (a * b) >> 16.
    static Vec MulHigh(Vec a, Vec b) { return _mm_mulhi_epi16(a, b); }

    /// Saturates out[] to bytes and builds eight Pixels blue | green << 8 | red << 16.
    static void StorePixels(uint32_t* destination, const uint32_t* source, const Vec* out, bool keepTop) {
        const Vec blueGreen = _mm_packus_epi16(out[0], out[1]);      // b0..b7 g0..g7
        // Pairing red with zeros makes the high unpack below interleave green with zero bytes,
        // which become each pixel's top byte.
        const Vec red = _mm_packus_epi16(out[2], _mm_setzero_si128());  // r0..r7 0..0
        const Vec blueRed = _mm_unpacklo_epi8(blueGreen, red);        // b0 r0 b1 r1 ...
        const Vec greenZero = _mm_unpackhi_epi8(blueGreen, red);      // g0 0 g1 0 ...
        // Interleaving the two gives b g r 0 per pixel: low holds pixels 0 to 3, high pixels 4 to
        // 7.
        Vec low = _mm_unpacklo_epi8(blueRed, greenZero);
        Vec high = _mm_unpackhi_epi8(blueRed, greenZero);
        if (keepTop) {
            const Vec top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            low = _mm_or_si128(low, _mm_and_si128(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source))));
            high = _mm_or_si128(high, _mm_and_si128(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4), high);
    }
};

#include "filters/calmora/smoothing_kernels.inl"

void ToPlanesSse2(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red) {
    const __m128i mask = _mm_set1_epi32(0xFF);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4));
        // Each masked 32-bit lane is 0 to 255, so the signed saturating pack never clamps.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x),
                         _mm_packs_epi32(_mm_and_si128(p0, mask), _mm_and_si128(p1, mask)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x),
                         _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), mask),
                                         _mm_and_si128(_mm_srli_epi32(p1, 8), mask)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x),
                         _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), mask),
                                         _mm_and_si128(_mm_srli_epi32(p1, 16), mask)));
    }
    // The loop covers whole groups of eight; with width 21 it does columns 0 to 15 and the tail
    // does 16 to 20.
    ToPlanesTail(row, x, width, blue, green, red);
}

constexpr RowKernels kSse2Kernels = MakeRowKernels<Sse2>(&ToPlanesSse2);

}  // namespace

// Returns the address of the same static table on every call.
const RowKernels* RowKernelsSse2() noexcept { return &kSse2Kernels; }

}  // namespace calmora

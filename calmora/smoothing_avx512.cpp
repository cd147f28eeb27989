// AVX-512BW and VBMI row kernels: thirty-two pixels of one plane per register.
#include <immintrin.h>

// GCC 12 warns about the deliberately undefined start value inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "calmora/smoothing_kernels.h"

namespace calmora {
namespace {

/// Byte positions for StorePixels: Pixel i of a vector takes blue and green
/// from the pack of planes 0 and 1 (bytes 16k + j and 16k + 8 + j, k = i / 8, j = i % 8)
/// and red from the pack of plane 2 (byte 64 + 16k + j, the second table).
struct PixelBytes {
    alignas(64) uint8_t index[2][64];
    constexpr PixelBytes() : index{} {
        for (int i = 0; i < 32; ++i) {
            const int k = i / 8, j = i % 8;
            uint8_t* pixel = &index[i / 16][4 * (i % 16)];
            pixel[0] = static_cast<uint8_t>(16 * k + j);
            pixel[1] = static_cast<uint8_t>(16 * k + 8 + j);
            pixel[2] = static_cast<uint8_t>(64 + 16 * k + j);
            pixel[3] = 0;  // zeroed by the mask
        }
    }
};
constexpr PixelBytes kPixelBytes;

struct Avx512 {
    using Vec = __m512i;
    using Count = __m128i;
    static constexpr int kLanes = 32;
    static constexpr int kPixelsPerStore = 16;  // one 64-byte store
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
        // Two packs saturate, then one byte permute per sixteen Pixels puts the bytes
        // in place and zeroes the top byte.
        const Vec blueGreen = _mm512_packus_epi16(out[0], out[1]);
        const Vec red = _mm512_packus_epi16(out[2], out[2]);
        constexpr __mmask64 kColour = 0x7777777777777777ull;
        Vec first = _mm512_maskz_permutex2var_epi8(kColour, blueGreen, _mm512_load_si512(kPixelBytes.index[0]), red);
        Vec second = _mm512_maskz_permutex2var_epi8(kColour, blueGreen, _mm512_load_si512(kPixelBytes.index[1]), red);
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

/// Byte positions for ToPlanesAvx512: word i of plane c is byte c of Pixel i, out
/// of the 128 bytes of thirty-two Pixels (the high bytes are zeroed by the mask).
struct PlaneBytes {
    alignas(64) uint8_t index[3][64];
    constexpr PlaneBytes() : index{} {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 32; ++i) index[c][2 * i] = static_cast<uint8_t>(4 * i + c);
    }
};
constexpr PlaneBytes kPlaneBytes;

void ToPlanesAvx512(const uint32_t* row, int width, int16_t* blue, int16_t* green, int16_t* red) {
    constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
    const __m512i blueBytes = _mm512_load_si512(kPlaneBytes.index[0]);
    const __m512i greenBytes = _mm512_load_si512(kPlaneBytes.index[1]);
    const __m512i redBytes = _mm512_load_si512(kPlaneBytes.index[2]);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m512i a = _mm512_loadu_si512(row + x), b = _mm512_loadu_si512(row + x + 16);
        _mm512_storeu_si512(blue + x, _mm512_maskz_permutex2var_epi8(kLowBytes, a, blueBytes, b));
        _mm512_storeu_si512(green + x, _mm512_maskz_permutex2var_epi8(kLowBytes, a, greenBytes, b));
        _mm512_storeu_si512(red + x, _mm512_maskz_permutex2var_epi8(kLowBytes, a, redBytes, b));
    }
    ToPlanesTail(row, x, width, blue, green, red);
}

constexpr RowKernels kAvx512Kernels = MakeRowKernels<Avx512>(&ToPlanesAvx512);

}  // namespace

const RowKernels* RowKernelsAvx512() noexcept { return &kAvx512Kernels; }

}  // namespace calmora

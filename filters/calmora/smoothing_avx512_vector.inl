// The AVX-512BW vector of the Calmora row kernels (thirty-two 16-bit lanes of one plane),
// for the AVX-512 files: included inside the anonymous namespace of each, so every copy
// has its file's flags and internal linkage.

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

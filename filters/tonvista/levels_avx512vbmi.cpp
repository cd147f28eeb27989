// AVX-512 with the byte permutes of VBMI: the lookup of all four lanes. Chosen only where
// the processor reports VBMI.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers trip this warning on their own placeholder operands.
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "filters/tonvista/levels.h"

namespace tonvista {
namespace {

// Bytes of each 16-byte block regrouped lane by lane (four blues, four greens, ...);
// the same shuffle puts them back.
__m512i LaneOrder() {
    return _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
}

// Sixty-four bytes of one lane through its 256-entry table (held as four 64-byte parts):
// two 128-entry permutes, chosen by each byte's top bit.
__m512i LookUp(__m512i values, const __m512i table[4]) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], values, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], values, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(values), low, high);
}

// Sixty-four pixels (four vectors): regroup so that each vector holds one lane's bytes,
// look each lane up once, and regroup back. Masked loads and stores serve a short tail.
// Inlined so that the tables stay in registers and a whole block needs no masks.
// An identity top table (the usual case: a constant top byte) keeps the top bytes as they are.
template <bool kTopIsIdentity>
inline __attribute__((always_inline)) void MapBlock(const uint32_t* source, uint32_t* destination, const __m512i table[kLanes][4], int count) {
    const __m512i order = LaneOrder();
    __mmask16 mask[4];
    __m512i v[4];
    for (int i = 0; i < 4; ++i) {
        const int inVector = count - 16 * i;
        mask[i] = inVector >= 16 ? 0xFFFF : inVector <= 0 ? 0 : static_cast<__mmask16>((1u << inVector) - 1);
        v[i] = _mm512_shuffle_epi8(_mm512_maskz_loadu_epi32(mask[i], source + 16 * i), order);
    }
    // A 4 x 4 transpose of 32-bit groups within each 128-bit block.
    __m512i t0 = _mm512_unpacklo_epi32(v[0], v[1]), t1 = _mm512_unpackhi_epi32(v[0], v[1]);
    __m512i t2 = _mm512_unpacklo_epi32(v[2], v[3]), t3 = _mm512_unpackhi_epi32(v[2], v[3]);
    const __m512i blue = LookUp(_mm512_unpacklo_epi64(t0, t2), table[0]);
    const __m512i green = LookUp(_mm512_unpackhi_epi64(t0, t2), table[1]);
    const __m512i red = LookUp(_mm512_unpacklo_epi64(t1, t3), table[2]);
    const __m512i topIn = _mm512_unpackhi_epi64(t1, t3);
    const __m512i top = kTopIsIdentity ? topIn : LookUp(topIn, table[3]);
    t0 = _mm512_unpacklo_epi32(blue, green);
    t1 = _mm512_unpacklo_epi32(red, top);
    t2 = _mm512_unpackhi_epi32(blue, green);
    t3 = _mm512_unpackhi_epi32(red, top);
    v[0] = _mm512_unpacklo_epi64(t0, t1);
    v[1] = _mm512_unpackhi_epi64(t0, t1);
    v[2] = _mm512_unpacklo_epi64(t2, t3);
    v[3] = _mm512_unpackhi_epi64(t2, t3);
    for (int i = 0; i < 4; ++i)
        _mm512_mask_storeu_epi32(destination + 16 * i, mask[i], _mm512_shuffle_epi8(v[i], order));
}

inline __attribute__((always_inline)) void LoadTables(const LaneTables tables, __m512i table[kLanes][4]) {
    for (int lane = 0; lane < kLanes; ++lane)
        for (int part = 0; part < 4; ++part) table[lane][part] = _mm512_loadu_si512(tables[lane] + 64 * part);
}

template <bool kTopIsIdentity>
inline __attribute__((always_inline)) void MapRow(const uint32_t* source, uint32_t* destination, int width,
                                                 const __m512i table[kLanes][4]) {
    int x = 0;
    for (; x + 64 <= width; x += 64) MapBlock<kTopIsIdentity>(source + x, destination + x, table, 64);
    if (x < width) MapBlock<kTopIsIdentity>(source + x, destination + x, table, width - x);
}

bool IsIdentity(const uint8_t table[256]) {
    for (int v = 0; v < 256; ++v)
        if (table[v] != v) return false;
    return true;
}

}  // namespace

void MapRow_AVX512VBMI(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables) {
    __m512i table[kLanes][4];
    LoadTables(tables, table);
    if (IsIdentity(tables[kTopLane])) return MapRow<true>(source, destination, width, table);
    MapRow<false>(source, destination, width, table);
}

void MapFrame_AVX512VBMI(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                         const LaneTables tables) {
    __m512i table[kLanes][4];
    LoadTables(tables, table);
    const bool topIsIdentity = IsIdentity(tables[kTopLane]);
    for (int y = 0; y < source.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch);
        if (topIsIdentity)
            MapRow<true>(source.Row(y), out, source.width, table);
        else
            MapRow<false>(source.Row(y), out, source.width, table);
    }
}

}  // namespace tonvista

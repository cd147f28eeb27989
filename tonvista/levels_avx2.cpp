// AVX2 kernels (both builds): the lookup of all four lanes with byte shuffles, the tables held
// as sixteen 16-byte parts per lane (2 KiB, so the 32-bit build keeps it on its stack), and
// the count of the SSE2 level (bound by its table increments, which wider registers do not
// speed up).
#include <immintrin.h>

#include "tonvista/levels.h"

namespace tonvista {
namespace {

// One lane's 256-entry table as sixteen parts, each in both 128-bit halves.
struct ShuffleTable {
    __m256i part[16];
};

struct ShuffleTables {
    ShuffleTable lane[kLanes];
    bool topIsIdentity;

    explicit ShuffleTables(const LaneTables tables) : topIsIdentity(true) {
        for (int l = 0; l < kLanes; ++l)
            for (int p = 0; p < 16; ++p)
                lane[l].part[p] =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[l] + 16 * p)));
        for (int v = 0; v < 256; ++v) topIsIdentity = topIsIdentity && tables[kTopLane][v] == v;
    }
};

// Thirty-two bytes through one table: each of the sixteen parts looked up by the low four
// bits, then the right part chosen bit by bit of the high four (a tree of byte blends, each
// keyed on the top bit of its mask byte).
inline __m256i LookUp(__m256i values, const ShuffleTable& t) {
    const __m256i low = _mm256_and_si256(values, _mm256_set1_epi8(0x0F));
    __m256i level[8];
    const __m256i bit4 = _mm256_slli_epi16(values, 3);
    for (int j = 0; j < 8; ++j)
        level[j] = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.part[2 * j], low),
                                      _mm256_shuffle_epi8(t.part[2 * j + 1], low), bit4);
    const __m256i bit5 = _mm256_slli_epi16(values, 2);
    for (int j = 0; j < 4; ++j) level[j] = _mm256_blendv_epi8(level[2 * j], level[2 * j + 1], bit5);
    const __m256i bit6 = _mm256_slli_epi16(values, 1);
    for (int j = 0; j < 2; ++j) level[j] = _mm256_blendv_epi8(level[2 * j], level[2 * j + 1], bit6);
    return _mm256_blendv_epi8(level[0], level[1], values);
}

// Bytes of each 16-byte block regrouped lane by lane (four blues, four greens, ...);
// the same shuffle puts them back.
inline __m256i LaneOrder() {
    return _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
}

// Thirty-two pixels (four vectors): regroup so that each vector holds one lane's bytes, look
// each lane up once, and regroup back. An identity top table keeps the top bytes as they are.
template <bool kTopIsIdentity>
inline void MapBlock(const uint32_t* source, uint32_t* destination, const ShuffleTables& t) {
    const __m256i order = LaneOrder();
    __m256i v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 8 * i)), order);
    // A 4 x 4 transpose of 32-bit groups within each 128-bit block.
    __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i blue = LookUp(_mm256_unpacklo_epi64(t0, t2), t.lane[0]);
    const __m256i green = LookUp(_mm256_unpackhi_epi64(t0, t2), t.lane[1]);
    const __m256i red = LookUp(_mm256_unpacklo_epi64(t1, t3), t.lane[2]);
    const __m256i topIn = _mm256_unpackhi_epi64(t1, t3);
    const __m256i top = kTopIsIdentity ? topIn : LookUp(topIn, t.lane[3]);
    t0 = _mm256_unpacklo_epi32(blue, green);
    t1 = _mm256_unpacklo_epi32(red, top);
    t2 = _mm256_unpackhi_epi32(blue, green);
    t3 = _mm256_unpackhi_epi32(red, top);
    v[0] = _mm256_unpacklo_epi64(t0, t1);
    v[1] = _mm256_unpackhi_epi64(t0, t1);
    v[2] = _mm256_unpacklo_epi64(t2, t3);
    v[3] = _mm256_unpackhi_epi64(t2, t3);
    for (int i = 0; i < 4; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + 8 * i), _mm256_shuffle_epi8(v[i], order));
}

template <bool kTopIsIdentity>
void MapRowShuffled(const uint32_t* source, uint32_t* destination, int width, const ShuffleTables& t,
                    const LaneTables tables) {
    int x = 0;
    for (; x + 32 <= width; x += 32) MapBlock<kTopIsIdentity>(source + x, destination + x, t);
    if (x < width) MapRow_C(source + x, destination + x, width - x, tables);
}

}  // namespace

void MapRow_AVX2(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables) {
    const ShuffleTables t(tables);
    if (t.topIsIdentity) return MapRowShuffled<true>(source, destination, width, t, tables);
    MapRowShuffled<false>(source, destination, width, t, tables);
}

void MapFrame_AVX2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch, const LaneTables tables) {
    const ShuffleTables t(tables);
    for (int y = 0; y < source.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch);
        if (t.topIsIdentity)
            MapRowShuffled<true>(source.Row(y), out, source.width, t, tables);
        else
            MapRowShuffled<false>(source.Row(y), out, source.width, t, tables);
    }
}

}  // namespace tonvista

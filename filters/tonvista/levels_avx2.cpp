// AVX2 kernels (both builds): the points by threshold windows; the mapping as arithmetic on
// the ramps, or as a lookup of all four lanes with byte shuffles, the tables held as sixteen
// 16-byte parts per lane (2 KiB, so the 32-bit build keeps it on its stack).
#include <immintrin.h>

#include <algorithm>

#include "filters/tonvista/count_above.h"
#include "filters/tonvista/levels.h"
#include "filters/tonvista/threshold_windows.h"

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

// Eight pixels per vector; bytes and thresholds offset by 128 for a signed compare.
struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr int kPixels = 8;
    static Vector Zero() { return _mm256_setzero_si256(); }
    static Vector Offset() { return _mm256_set1_epi8(static_cast<char>(0x80)); }
    static Vector Threshold(uint32_t set) { return _mm256_xor_si256(_mm256_set1_epi32(static_cast<int>(set)), Offset()); }
    static Vector Load(const uint32_t* p) {
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), Offset());
    }
    static Vector CountAbove(Vector counter, Vector v, Vector threshold) {
        return _mm256_sub_epi8(counter, _mm256_cmpgt_epi8(v, threshold));
    }
    static void Widen(Vector c, Vector sums[kLanes]) {
        const __m256i byteMask = _mm256_set1_epi32(0xFF);
        sums[0] = _mm256_add_epi32(sums[0], _mm256_and_si256(c, byteMask));
        sums[1] = _mm256_add_epi32(sums[1], _mm256_and_si256(_mm256_srli_epi32(c, 8), byteMask));
        sums[2] = _mm256_add_epi32(sums[2], _mm256_and_si256(_mm256_srli_epi32(c, 16), byteMask));
        sums[3] = _mm256_add_epi32(sums[3], _mm256_srli_epi32(c, 24));
    }
    static uint64_t AddUp(Vector sum) {
        alignas(32) uint32_t parts[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sum);
        uint64_t total = 0;
        for (uint32_t part : parts) total += part;
        return total;
    }
};

// Each lane's ramp as a scale and an offset in single precision. A quarter step past the
// ramp's own half keeps a value that the ramp puts exactly on a whole number (which double
// precision reaches exactly) from falling just short of it in single precision; every other
// value lies at least half a step of 1/range away from a whole number.
struct RampConstants {
    __m256 scale[kLanes], offset[kLanes];

    explicit RampConstants(const LaneRamp ramps[kLanes]) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const double range = ramps[lane].range != 0 ? static_cast<double>(ramps[lane].range) : 1.0;
            const double step = 255.0 / range;
            scale[lane] = _mm256_set1_ps(static_cast<float>(step));
            offset[lane] = _mm256_set1_ps(
                static_cast<float>(0.5 + 0.25 / range - static_cast<double>(ramps[lane].dark) * step));
        }
    }
};

// Eight pixels through the ramps: each lane's bytes widened to 32 bits, scaled, offset and
// truncated, then narrowed with saturation, which limits them to 0..255 (values beyond the
// 32-bit range would not be, but the caller's check against the tables finds those). An
// identity top lane passes through unchanged.
template <bool kTopIsIdentity>
inline __m256i RampOctet(__m256i p, const RampConstants& c) {
    __m256i value[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
        // Lane `lane` of each pixel into the pixel's low byte, the rest zero.
        const __m256i spread = _mm256_set_epi8(-1, -1, -1, static_cast<char>(12 + lane), -1, -1, -1, static_cast<char>(8 + lane),
                                               -1, -1, -1, static_cast<char>(4 + lane), -1, -1, -1, static_cast<char>(lane),
                                               -1, -1, -1, static_cast<char>(12 + lane), -1, -1, -1, static_cast<char>(8 + lane),
                                               -1, -1, -1, static_cast<char>(4 + lane), -1, -1, -1, static_cast<char>(lane));
        value[lane] = _mm256_shuffle_epi8(p, spread);
        if (lane == kTopLane && kTopIsIdentity) break;
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(value[lane]), c.scale[lane]), c.offset[lane]);
        value[lane] = _mm256_cvttps_epi32(x);
    }
    // Per 128-bit half: four blues, four greens, four reds, four tops; then back to pixels.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(value[0], value[1]), _mm256_packs_epi32(value[2], value[3]));
    return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)));
}

template <bool kTopIsIdentity>
void RampRow(const uint32_t* source, uint32_t* destination, int width, const RampConstants& c,
             const LaneTables tables) {
    int x = 0;
    for (; x + 8 <= width; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x),
                            RampOctet<kTopIsIdentity>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x)), c));
    if (x < width) MapRow_C(source + x, destination + x, width - x, tables);
}

}  // namespace

void CountAbove_AVX2(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above) {
    CountAboveThresholds<Avx2Lanes>(frame, windows, above);
}

void FindPoints_AVX2(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]) {
    FindPointsByWindows(frame, budgets, points, CountAboveThresholds<Avx2Lanes>, CountLanes_SSE2);
}

bool MapRamps_AVX2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LaneTables tables, const LaneRamp ramps[kLanes]) {
    const bool topIsIdentity = ramps[kTopLane].range == 0;
    const RampConstants c(ramps);
    // The arithmetic on every byte value against the tables: it serves only where it agrees.
    uint32_t everyValue[256], computed[256], lookedUp[256];
    for (uint32_t v = 0; v < 256; ++v) everyValue[v] = v * 0x01010101u;
    if (topIsIdentity)
        RampRow<true>(everyValue, computed, 256, c, tables);
    else
        RampRow<false>(everyValue, computed, 256, c, tables);
    MapRow_C(everyValue, lookedUp, 256, tables);
    if (!std::equal(computed, computed + 256, lookedUp)) return false;
    for (int y = 0; y < source.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch);
        if (topIsIdentity)
            RampRow<true>(source.Row(y), out, source.width, c, tables);
        else
            RampRow<false>(source.Row(y), out, source.width, c, tables);
    }
    return true;
}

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

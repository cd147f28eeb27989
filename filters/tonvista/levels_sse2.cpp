// The faster kernels of the SSE2 level (both builds): the points by threshold windows,
// counting by lanes or by byte pairs with the top lane counted once per row where it is
// constant, and on 64-bit builds a mapping through byte-pair tables built with SSE2.
#include <emmintrin.h>

#include <cstring>

#include "filters/tonvista/count_above.h"
#include "filters/tonvista/levels.h"
#include "filters/tonvista/pair_count.h"
#include "filters/tonvista/threshold_windows.h"

namespace tonvista {
namespace {

// Lane by lane, two copies per lane: neighbouring pixels often share values, and
// alternating copies keeps one increment from waiting on the last store.
void CountEachLane(const PixelRows& frame, LaneCounts counts) {
    uint32_t partial[2][kTopLane][256], top[256];
    std::memset(partial, 0, sizeof(partial));
    std::memset(top, 0, sizeof(top));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.Row(y);
        uint32_t any = 0, all = ~0u;
        int x = 0;
        for (; x + 2 <= frame.width; x += 2) {
            const uint32_t a = row[x], b = row[x + 1];
            any |= a | b;
            all &= a & b;
            ++partial[0][0][a & 0xFF];
            ++partial[1][0][b & 0xFF];
            ++partial[0][1][(a >> 8) & 0xFF];
            ++partial[1][1][(b >> 8) & 0xFF];
            ++partial[0][2][(a >> 16) & 0xFF];
            ++partial[1][2][(b >> 16) & 0xFF];
        }
        if (x < frame.width) {
            const uint32_t a = row[x];
            any |= a;
            all &= a;
            for (int lane = 0; lane < kTopLane; ++lane) ++partial[0][lane][(a >> (8 * lane)) & 0xFF];
        }
        CountTopLane(row, frame.width, TopIsConstant(any, all), top);
    }
    for (int lane = 0; lane < kTopLane; ++lane)
        for (int v = 0; v < 256; ++v) counts[lane][v] = partial[0][lane][v] + partial[1][lane][v];
    std::memcpy(counts[kTopLane], top, sizeof(top));
}

// Four pixels per vector; bytes and thresholds offset by 128 for a signed compare.
struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr int kPixels = 4;
    static Vector Zero() { return _mm_setzero_si128(); }
    static Vector Offset() { return _mm_set1_epi8(static_cast<char>(0x80)); }
    static Vector Threshold(uint32_t set) { return _mm_xor_si128(_mm_set1_epi32(static_cast<int>(set)), Offset()); }
    static Vector Load(const uint32_t* p) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), Offset());
    }
    static Vector CountAbove(Vector counter, Vector v, Vector threshold) {
        return _mm_sub_epi8(counter, _mm_cmpgt_epi8(v, threshold));
    }
    static void Widen(Vector c, Vector sums[kLanes]) {
        const __m128i byteMask = _mm_set1_epi32(0xFF);
        sums[0] = _mm_add_epi32(sums[0], _mm_and_si128(c, byteMask));
        sums[1] = _mm_add_epi32(sums[1], _mm_and_si128(_mm_srli_epi32(c, 8), byteMask));
        sums[2] = _mm_add_epi32(sums[2], _mm_and_si128(_mm_srli_epi32(c, 16), byteMask));
        sums[3] = _mm_add_epi32(sums[3], _mm_srli_epi32(c, 24));
    }
    static uint64_t AddUp(Vector sum) {
        alignas(16) uint32_t parts[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(parts), sum);
        return uint64_t{parts[0]} + parts[1] + parts[2] + parts[3];
    }
};

}  // namespace

void CountAbove_SSE2(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above) {
    CountAboveThresholds<Sse2Lanes>(frame, windows, above);
}

void FindPoints_SSE2(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]) {
    FindPointsByWindows(frame, budgets, points, CountAboveThresholds<Sse2Lanes>, CountLanes_SSE2);
}

void CountLanes_SSE2(const PixelRows& frame, LaneCounts counts) {
#if defined(__x86_64__)
    // The pair tables cost two 256 KiB clears and sums: worth it from about that many pixels.
    // Without scratch memory for them, lane by lane counts the same.
    if (static_cast<int64_t>(frame.width) * frame.height >= 65536 &&
        CountByPairs(frame, counts, [](uint64_t q) {
            // One multiply moves red(first) from bit 16 to 48 and red(second) from 48 to 56;
            // the other products land below bit 32 or beyond bit 63.
            return ((q & 0x00FF000000FF0000ull) * 0x0000000100000100ull) >> 48;
        }))
        return;
#endif
    CountEachLane(frame, counts);
}

#if defined(__x86_64__)
void MapFrame_SSE2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LaneTables tables) {
    // Building two 64K-entry tables only pays on large frames.
    if (static_cast<int64_t>(source.width) * source.height < 65536)
        return MapFrame_C(source, destination, destinationPitch, tables);
    // pairTable[0][g << 8 | b] = table(g) << 8 | table(b); pairTable[1] likewise for red and top:
    // 256 KiB of scratch memory; without it, the plain mapping gives the same bytes.
    static_assert(2 * 65536 * sizeof(uint16_t) <= kScratchBytes);
    const ScratchTables scratch;
    if (scratch.data() == nullptr) return MapFrame_C(source, destination, destinationPitch, tables);
    auto* const pairTable = static_cast<uint16_t(*)[65536]>(scratch.data());
    for (int pair = 0; pair < 2; ++pair) {
        __m128i low[32];  // the low lane's table widened to 16 bits
        for (int i = 0; i < 16; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[2 * pair] + 16 * i));
            low[2 * i] = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
            low[2 * i + 1] = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
        }
        for (int high = 0; high < 256; ++high) {
            const __m128i shifted = _mm_set1_epi16(static_cast<short>(tables[2 * pair + 1][high] << 8));
            auto* out = reinterpret_cast<__m128i*>(pairTable[pair] + high * 256);
            for (int i = 0; i < 32; ++i) _mm_store_si128(out + i, _mm_or_si128(low[i], shifted));
        }
    }
    for (int y = 0; y < source.height; ++y) {
        const uint32_t* in = source.Row(y);
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch);
        for (int x = 0; x < source.width; ++x) {
            const uint32_t p = in[x];
            out[x] = pairTable[0][p & 0xFFFF] | static_cast<uint32_t>(pairTable[1][p >> 16]) << 16;
        }
    }
}
#endif

}  // namespace tonvista

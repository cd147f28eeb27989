// Counting helpers shared by the instruction-set files (top lane per row, byte pairs).
// Everything here has internal linkage: each file compiles its own copy with its own flags.
#pragma once

#include <cstring>

#include "filters/tonvista/levels.h"
#include "filters/tonvista/scratch_tables.h"

namespace tonvista {
namespace {

// Whether a row's top byte is constant is gathered while the row is counted: the OR and
// the AND of its pixels agree in the top byte exactly when every pixel has the same one.
inline bool TopIsConstant(uint32_t any, uint32_t all) { return ((any ^ all) >> 24) == 0; }

// The top lane of a row: one addition when the row's top byte is constant (ordinary
// video), else pixel by pixel while the row is still in the first-level cache.
inline void CountTopLane(const uint32_t* row, int width, bool constant, uint32_t top[256]) {
    if (constant)
        top[row[0] >> 24] += static_cast<uint32_t>(width);
    else
        for (int x = 0; x < width; ++x) ++top[row[x] >> 24];
}

#if defined(__x86_64__)
// Column (low byte) and row (high byte) sums of a table indexed by a 16-bit value.
struct PairSums {
    uint32_t low[256], high[256];
};

void SumPairTable(const uint32_t* table, PairSums& sums) {
    std::memset(sums.low, 0, sizeof(sums.low));
    for (int high = 0; high < 256; ++high) {
        const uint32_t* row = table + high * 256;
        uint32_t rowSum = 0;
        for (int low = 0; low < 256; ++low) {
            sums.low[low] += row[low];
            rowSum += row[low];
        }
        sums.high[high] = rowSum;
    }
}

// Blue and green of each pixel as one 16-bit index, and the reds of two neighbouring
// pixels as another: three increments per two pixels, where lane by lane takes eight.
// The top lane is counted once per row when the row's top byte is constant (ordinary
// video), else pixel by pixel in a small table. The tables take 514 KiB of scratch memory
// (64-bit builds only); false when there is none, with nothing counted.
// RedPair(q) takes two pixels as one 64-bit word and returns red(first) | red(second) << 8.
template <class RedPair>
bool CountByPairs(const PixelRows& frame, LaneCounts counts, RedPair redPair) {
    // Both tables in one block, the second shifted off a multiple of 4 KiB: similar indices
    // in the two would otherwise alias in the store buffer and stall the increments.
    constexpr int kShift = 544;
    constexpr size_t kTableBytes = (2 * 65536 + kShift) * sizeof(uint32_t);
    static_assert(kTableBytes <= kScratchBytes);
    const ScratchTables scratch;
    if (scratch.data() == nullptr) return false;
    uint32_t* const pairTables = static_cast<uint32_t*>(scratch.data());
    uint32_t* const colourPairs = pairTables;
    uint32_t* const redPairs = pairTables + 65536 + kShift;
    uint32_t red[256], top[256];
    std::memset(pairTables, 0, kTableBytes);
    std::memset(red, 0, sizeof(red));
    std::memset(top, 0, sizeof(top));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.Row(y);
        uint64_t any = 0, all = ~uint64_t{0};
        int x = 0;
        for (; x + 2 <= frame.width; x += 2) {
            uint64_t q;
            uint16_t secondColours;  // loaded on its own: one load instead of three shifts and masks
            std::memcpy(&q, row + x, 8);
            std::memcpy(&secondColours, row + x + 1, 2);
            any |= q;
            all &= q;
            ++colourPairs[q & 0xFFFF];
            ++colourPairs[secondColours];
            ++redPairs[redPair(q)];
        }
        if (x < frame.width) {
            any |= row[x];
            all &= row[x];
            ++colourPairs[row[x] & 0xFFFF];
            ++red[(row[x] >> 16) & 0xFF];
        }
        const uint32_t any32 = static_cast<uint32_t>(any | any >> 32);
        const uint32_t all32 = static_cast<uint32_t>(all & all >> 32);
        CountTopLane(row, frame.width, TopIsConstant(any32, all32), top);
    }
    PairSums colour, reds;
    SumPairTable(colourPairs, colour);
    SumPairTable(redPairs, reds);
    for (int v = 0; v < 256; ++v) {
        counts[0][v] = colour.low[v];
        counts[1][v] = colour.high[v];
        counts[2][v] = reds.low[v] + reds.high[v] + red[v];
        counts[3][v] = top[v];
    }
    return true;
}
#endif

}  // namespace
}  // namespace tonvista

// The pass over the frame that the threshold windows need, for any vector width: for each
// threshold set, the bytes of each lane above their thresholds. Byte counters take one
// compare per set and vector; they are widened into 32-bit sums before they can wrap (every
// 255 vectors), and those are added into the 64-bit totals now and then.
// Internal linkage: each instruction-set file compiles its own copy with its own flags.
#pragma once

#include <algorithm>

#include "filters/tonvista/threshold_windows.h"

namespace tonvista {
namespace {

// `Lanes` supplies the vector type and its operations: kPixels per vector, Zero, Threshold
// (a set as a vector), Load, CountAbove (one set's compare into its counter), Widen (a
// counter into four lane sums) and AddUp (a sum's parts into a total). One pass counts the
// sets from kFirst on, kSets of them, adding to `above`.
template <class Lanes, int kFirst, int kSets>
void CountAboveSets(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above) {
    using Vector = typename Lanes::Vector;
    Vector threshold[kSets], counter[kSets], sums[kSets][kLanes];
    for (int k = 0; k < kSets; ++k) {
        threshold[k] = Lanes::Threshold(windows.sets[kFirst + k]);
        counter[k] = Lanes::Zero();
        for (Vector& sum : sums[k]) sum = Lanes::Zero();
    }
    int room = 255;          // vectors the byte counters can still take
    uint32_t widenings = 0;  // since the sums were last added up (each adds at most 255 per part)
    auto addUp = [&] {
        for (int k = 0; k < kSets; ++k)
            for (int lane = 0; lane < kLanes; ++lane) {
                above[kFirst + k][lane] += Lanes::AddUp(sums[k][lane]);
                sums[k][lane] = Lanes::Zero();
            }
        widenings = 0;
    };
    auto widen = [&] {
        for (int k = 0; k < kSets; ++k) {
            Lanes::Widen(counter[k], sums[k]);
            counter[k] = Lanes::Zero();
        }
        room = 255;
        if (++widenings == (1u << 24)) addUp();
    };
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.Row(y);
        int x = 0;
        while (x + Lanes::kPixels <= frame.width) {
            const int vectors = std::min(room, (frame.width - x) / Lanes::kPixels);
            for (int i = 0; i < vectors; ++i, x += Lanes::kPixels) {
                const Vector v = Lanes::Load(row + x);
#pragma GCC unroll 8
                for (int k = 0; k < kSets; ++k) counter[k] = Lanes::CountAbove(counter[k], v, threshold[k]);
            }
            room -= vectors;
            if (room == 0) widen();
        }
        for (; x < frame.width; ++x)
            for (int k = kFirst; k < kFirst + kSets; ++k)
                for (int lane = 0; lane < kLanes; ++lane)
                    above[k][lane] += ((row[x] >> (8 * lane)) & 0xFF) > ((windows.sets[k] >> (8 * lane)) & 0xFF);
    }
    widen();
    addUp();
}

template <class Lanes>
void CountAboveThresholds(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above) {
    for (auto& set : above)
        for (uint64_t& total : set) total = 0;
#if defined(__x86_64__)
    CountAboveSets<Lanes, 0, kThresholdSets>(frame, windows, above);
#else
    // Eight vector registers: a pass per window keeps its counters in registers, where one
    // pass over both would spill them on every vector (twice the instructions, counted).
    CountAboveSets<Lanes, 0, kWindowWidth>(frame, windows, above);
    CountAboveSets<Lanes, kWindowWidth, kWindowWidth>(frame, windows, above);
#endif
}

}  // namespace
}  // namespace tonvista

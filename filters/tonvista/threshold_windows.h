// Finding the points without counting every value. A sample of the rows tells near which
// value each lane's dark and bright points lie; one vector pass then counts, for a few
// thresholds around each, how many of the frame's bytes lie above them. That fixes a point
// exactly when the frame's own crossing falls between two neighbouring thresholds; when a
// point falls outside its window (a sample unlike the rest of the frame), the caller counts
// every value instead, so the points never depend on the sample.
#pragma once

#include <cstdint>

#include "filters/tonvista/levels.h"

namespace tonvista {

constexpr int kWindowWidth = 4;                  // neighbouring thresholds around each point
constexpr int kThresholdSets = 2 * kWindowWidth;  // the dark window's, then the bright window's

/// Thresholds as pixels: byte `lane` of set k is that lane's k-th threshold.
struct ThresholdWindows {
    uint32_t sets[kThresholdSets];
};

// AboveCounts (levels.h): for each threshold set and lane, the pixels whose byte in that
// lane is above the threshold.
static_assert(sizeof(AboveCounts) == sizeof(uint64_t) * kThresholdSets * kLanes, "one count per set and lane");

/// Frames from this many pixels take the windows; smaller ones are counted outright.
constexpr int64_t kWindowedFramePixels = 65536;

/// Counts, for every threshold of `windows`, the frame's bytes above it (one per
/// instruction set; the same counts).
using CountAboveFunction = void (*)(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above);
#if defined(FILTERS_HAVE_SSE2)
void CountAbove_SSE2(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above);
#endif
#if defined(FILTERS_HAVE_AVX2)
void CountAbove_AVX2(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above);
#endif
#if defined(FILTERS_HAVE_AVX512)
void CountAbove_AVX512(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above);
#endif

/// Windows centred on the points of a sample of the frame's rows.
ThresholdWindows ChooseWindows(const PixelRows& frame, const PointBudgets& budgets);

/// The points, when every one of them lies inside its window; false otherwise.
bool PointsFromWindows(const ThresholdWindows& windows, const AboveCounts& above, uint64_t pixelCount,
                       const PointBudgets& budgets, LanePoints points[kLanes]);

/// The part of an instruction-set kernel every one shares: `countAbove` runs the vector
/// pass; the whole-frame count is the fallback.
template <class CountAbove, class CountAll>
void FindPointsByWindows(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes],
                         CountAbove countAbove, CountAll countAll) {
    const uint64_t pixelCount = static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
    if (static_cast<int64_t>(pixelCount) >= kWindowedFramePixels) {
        const ThresholdWindows windows = ChooseWindows(frame, budgets);
        AboveCounts above;
        countAbove(frame, windows, above);
        if (PointsFromWindows(windows, above, pixelCount, budgets, points)) return;
    }
    LaneCounts counts;
    countAll(frame, counts);
    PointsFromCounts(counts, budgets, points);
}

}  // namespace tonvista

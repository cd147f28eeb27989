#include "filters/tonvista/threshold_windows.h"

#include <algorithm>

namespace tonvista {
namespace {

constexpr int kSampledRows = 32;  // enough to place a point within a value or so; ~2% of a 1080p count

int WindowStart(int centre) { return std::clamp(centre, 0, 256 - kWindowWidth); }

}  // namespace

ThresholdWindows ChooseWindows(const PixelRows& frame, const PointBudgets& budgets) {
    uint64_t sample[kLanes][256] = {};
    uint64_t sampled = 0;
    const int step = std::max(1, frame.height / kSampledRows);
    for (int y = step / 2; y < frame.height; y += step) {
        const uint32_t* row = frame.Row(y);
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = row[x];
            ++sample[0][p & 0xFF];
            ++sample[1][(p >> 8) & 0xFF];
            ++sample[2][(p >> 16) & 0xFF];
            ++sample[3][p >> 24];
        }
        sampled += static_cast<uint64_t>(frame.width);
    }
    // The budgets scaled to the sample; only an estimate, so doubles will do.
    const double pixels = static_cast<double>(frame.width) * static_cast<double>(frame.height);
    const double scale = static_cast<double>(sampled) / pixels;
    const double darkLevel = static_cast<double>(budgets.dark) * scale;
    const double brightLevel = (pixels - static_cast<double>(budgets.bright)) * scale;

    ThresholdWindows windows{};
    for (int lane = 0; lane < kLanes; ++lane) {
        // The dark point follows the first value whose running count exceeds the budget: the
        // window has that value's two neighbours below and one above.
        int dark = 255, bright = -1;
        uint64_t atOrBelow = 0;
        for (int v = 0; v < 256; ++v) {
            atOrBelow += sample[lane][v];
            if (dark == 255 && static_cast<double>(atOrBelow) > darkLevel) dark = v;
            // The bright point is the last value whose running count stays below the
            // pixels less the budget.
            if (v < 255 && static_cast<double>(atOrBelow) < brightLevel) bright = v;
        }
        const int darkStart = WindowStart(dark - 2), brightStart = WindowStart(bright - 1);
        for (int k = 0; k < kWindowWidth; ++k) {
            windows.sets[k] |= static_cast<uint32_t>(darkStart + k) << (8 * lane);
            windows.sets[kWindowWidth + k] |= static_cast<uint32_t>(brightStart + k) << (8 * lane);
        }
    }
    return windows;
}

bool PointsFromWindows(const ThresholdWindows& windows, const AboveCounts& above, uint64_t pixelCount,
                       const PointBudgets& budgets, LanePoints points[kLanes]) {
    const int64_t pixels = static_cast<int64_t>(pixelCount);
    for (int lane = 0; lane < kLanes; ++lane) {
        // atOrBelow[t + 1]: the pixels at or below t, where known (t = -1 and t = 255 always are).
        int64_t atOrBelow[257];
        bool known[257] = {};
        atOrBelow[0] = 0;
        atOrBelow[256] = pixels;
        known[0] = known[256] = true;
        for (int k = 0; k < kThresholdSets; ++k) {
            const int t = static_cast<int>((windows.sets[k] >> (8 * lane)) & 0xFF);
            atOrBelow[t + 1] = pixels - static_cast<int64_t>(above[k][lane]);
            known[t + 1] = true;
        }
        // As the plain search: a negative budget stops it at once, a budget of every pixel
        // runs it to the end.
        int32_t dark = -1, bright = -2;  // not found yet
        if (budgets.dark < 0)
            dark = 0;
        else if (pixels <= budgets.dark)
            dark = 256;
        else
            for (int v = 0; v < 256 && dark < 0; ++v)
                if (known[v] && known[v + 1] && atOrBelow[v] <= budgets.dark && atOrBelow[v + 1] > budgets.dark)
                    dark = v + 1;
        const int64_t brightLevel = pixels - budgets.bright;
        if (budgets.bright < 0)
            bright = 255;
        else if (brightLevel <= 0)
            bright = -1;
        else
            for (int t = -1; t < 255 && bright < -1; ++t)
                if (known[t + 1] && known[t + 2] && atOrBelow[t + 1] < brightLevel && atOrBelow[t + 2] >= brightLevel)
                    bright = t;
        if (dark < 0 || bright < -1) return false;
        points[lane] = {dark, bright};
    }
    return true;
}

}  // namespace tonvista

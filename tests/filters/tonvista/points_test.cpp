// The points by threshold windows against the plain search over whole-frame counts: the
// window arithmetic on random histograms, budgets and windows, every kernel set on frames
// whose sample does or does not tell the truth, and the ramp mapping against the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "filters/tonvista/levels.h"
#include "filters/tonvista/threshold_windows.h"

namespace tonvista {
namespace {

constexpr int64_t kMostBudget = std::numeric_limits<int32_t>::max();

// Exact counts above each threshold, straight from the counts.
void AboveFromCounts(const LaneCounts counts, const ThresholdWindows& windows, AboveCounts& above) {
    for (int k = 0; k < kThresholdSets; ++k)
        for (int lane = 0; lane < kLanes; ++lane) {
            const int t = static_cast<int>((windows.sets[k] >> (8 * lane)) & 0xFF);
            above[k][lane] = 0;
            for (int v = t + 1; v < 256; ++v) above[k][lane] += counts[lane][v];
        }
}

uint32_t AllLanes(int v) { return static_cast<uint32_t>(v) * 0x01010101u; }

TEST(TonvistaPoints, WindowsGiveThePlainPointsOrSayTheyCannot) {
    std::mt19937 random(5);
    int resolved = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        // Sparse or dense histograms, sometimes a single value, sometimes nothing at the ends.
        LaneCounts counts = {};
        const int kinds = 1 + static_cast<int>(random() % 40);
        for (int lane = 0; lane < kLanes; ++lane)
            for (int i = 0; i < kinds; ++i) counts[lane][random() % 256] += 1 + random() % 1000;
        // Every lane counts the same pixels: the shorter ones get the difference at some value.
        uint64_t sums[kLanes] = {}, pixels = 0;
        for (int lane = 0; lane < kLanes; ++lane) {
            for (uint32_t c : counts[lane]) sums[lane] += c;
            pixels = std::max(pixels, sums[lane]);
        }
        for (int lane = 0; lane < kLanes; ++lane) counts[lane][random() % 256] += static_cast<uint32_t>(pixels - sums[lane]);
        // Budgets across every case of the search: negative, none, inside, every pixel and more.
        const int64_t choices[] = {-1, 0, 1, static_cast<int64_t>(pixels / 50), static_cast<int64_t>(pixels / 2),
                                   static_cast<int64_t>(pixels) - 1, static_cast<int64_t>(pixels), kMostBudget,
                                   static_cast<int64_t>(random() % (pixels + 1))};
        const PointBudgets budgets{choices[random() % 9], choices[random() % 9]};
        LanePoints expected[kLanes];
        PointsFromCounts(counts, budgets, expected);
        // Windows at random, or around the true points (which must then resolve).
        const bool around = round % 2 == 0;
        ThresholdWindows windows{};
        for (int lane = 0; lane < kLanes; ++lane) {
            const int dark = around ? expected[lane].darkPoint - 2 - static_cast<int>(random() % 3)
                                    : static_cast<int>(random() % 256);
            const int bright = around ? expected[lane].brightPoint - static_cast<int>(random() % 3)
                                      : static_cast<int>(random() % 256);
            for (int k = 0; k < kWindowWidth; ++k) {
                windows.sets[k] |= static_cast<uint32_t>(std::clamp(dark, 0, 256 - kWindowWidth) + k) << (8 * lane);
                windows.sets[kWindowWidth + k] |= static_cast<uint32_t>(std::clamp(bright, 0, 256 - kWindowWidth) + k)
                                                  << (8 * lane);
            }
        }
        AboveCounts above;
        AboveFromCounts(counts, windows, above);
        LanePoints points[kLanes];
        const bool found = PointsFromWindows(windows, above, pixels, budgets, points);
        SCOPED_TRACE(testing::Message() << "round " << round << " budgets " << budgets.dark << "," << budgets.bright);
        if (around) {
            ASSERT_TRUE(found) << "windows around the points";
        }
        if (!found) {
            ++refused;
            continue;
        }
        ++resolved;
        for (int lane = 0; lane < kLanes; ++lane) {
            ASSERT_EQ(points[lane].darkPoint, expected[lane].darkPoint) << "lane " << lane;
            ASSERT_EQ(points[lane].brightPoint, expected[lane].brightPoint) << "lane " << lane;
        }
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(resolved, 2000);
}

// Frames large enough for the windows, with the kernels' points against the plain ones, and
// whether the sample's windows hold the points (else the kernels counted the whole frame).
struct Frame {
    const char* name;
    int width, height;
    std::vector<uint32_t> pixels;
    bool windowsHold;

    PixelRows Rows() const { return {reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4}; }
};

std::vector<Frame> Frames() {
    std::mt19937 random(8);
    std::vector<Frame> frames;
    auto make = [&](const char* name, int width, int height, bool hold, auto pixel) {
        Frame f{name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height), hold};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) f.pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
        frames.push_back(std::move(f));
    };
    make("smooth with light noise", 641, 203, true,
         [&](int x, int y) { return 0xFF000000u | (60 + (x + y) % 120 + random() % 8) * 0x010101u; });
    make("noise, odd width", 333, 301, true, [&](int, int) { return static_cast<uint32_t>(random()); });
    make("constant", 300, 300, true, [&](int, int) { return 0x80402010u; });
    make("two values", 1024, 70, true, [&](int x, int) { return AllLanes(x < 512 ? 40 : 200); });
    // Every row the sample reads is black and the rest bright: the windows miss.
    const int height = 320, step = height / 32;
    make("sampled rows unlike the rest", 256, height, false,
         [&](int x, int y) { return y % step == step / 2 ? 0xFF000000u : AllLanes(150 + x % 100); });
    return frames;
}

TEST(TonvistaPoints, KernelsFindThePlainPoints) {
    const std::vector<LevelSettings> settings = {
        {20, 20, 50, 0, 0, 0, 0, 0}, {0, 0, 50, 0, 0, 0, 0, 0}, {500, 300, 0, 0, 0, 0, 0, 0},
        {-5, 1000, 100, 0, 0, 0, 0, 0}, {1001, -1, 100, 0, 0, 0, 0, 0}, {2147483647, 2147483647, 50, 0, 0, 0, 0, 0}};
    for (const Frame& frame : Frames()) {
        SCOPED_TRACE(frame.name);
        const uint64_t pixels = static_cast<uint64_t>(frame.width) * frame.height;
        ASSERT_GE(static_cast<int64_t>(pixels), kWindowedFramePixels);
        for (const LevelSettings& s : settings) {
            const PointBudgets budgets = PointBudgetsFor(pixels, s);
            SCOPED_TRACE(testing::Message() << "budgets " << budgets.dark << "," << budgets.bright);
            LaneCounts counts;
            CountLanes_C(frame.Rows(), counts);
            LanePoints expected[kLanes];
            PointsFromCounts(counts, budgets, expected);
            // The windows the kernels choose, checked with exact counts.
            const ThresholdWindows windows = ChooseWindows(frame.Rows(), budgets);
            AboveCounts above;
            AboveFromCounts(counts, windows, above);
            LanePoints fromWindows[kLanes];
            if (s.dark == 20 || s.dark == 0) {
                EXPECT_EQ(PointsFromWindows(windows, above, pixels, budgets, fromWindows), frame.windowsHold);
            }
            for (platform::CpuLevel level : KernelLevels().AbovePlain()) {
                const LevelKernels& kernels = LevelKernelsFor(level);
                SCOPED_TRACE(kernels.name);
                LanePoints points[kLanes];
                kernels.points(frame.Rows(), budgets, points);
                for (int lane = 0; lane < kLanes; ++lane) {
                    EXPECT_EQ(points[lane].darkPoint, expected[lane].darkPoint) << "lane " << lane;
                    EXPECT_EQ(points[lane].brightPoint, expected[lane].brightPoint) << "lane " << lane;
                }
            }
        }
    }
}

#if defined(FILTERS_HAVE_AVX2)
TEST(TonvistaPoints, RampArithmeticMatchesTheTables) {
    if (!KernelLevels().Contains(platform::CpuLevel::kAvx2)) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(21);
    const int width = 37, height = 5;  // a tail after the eight-pixel steps
    std::vector<uint32_t> source(static_cast<size_t>(width) * height);
    for (uint32_t& p : source) p = static_cast<uint32_t>(random());
    const PixelRows rows{reinterpret_cast<const uint8_t*>(source.data()), width, height, width * 4};
    auto pick = [&](int low, int high) { return low + static_cast<int32_t>(random() % (high - low + 1)); };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        // Ordinary settings must take the arithmetic; extreme dark and black settings may not.
        const bool ordinary = round % 3 != 0;
        LevelSettings s{0, 0, pick(0, 100), pick(-50, 50), pick(-50, 50), pick(-50, 50), pick(-50, 50), pick(-50, 50)};
        if (!ordinary) {
            s.black = static_cast<int32_t>(random());
            s.white = static_cast<int32_t>(random());
            s.maxGain = static_cast<int32_t>(random());
        }
        LanePoints points[kLanes];
        for (LanePoints& p : points) {
            p.darkPoint = pick(0, 256);
            p.brightPoint = round % 5 == 0 ? p.darkPoint - 1 : pick(p.darkPoint, 256);  // sometimes an identity top
        }
        LaneTables tables;
        LaneRamp ramps[kLanes];
        if (!TablesFromPoints(points, s, tables, ramps)) continue;
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<uint32_t> expected(source.size()), actual(source.size(), 0x5A5A5A5Au);
        MapFrame_C(rows, reinterpret_cast<uint8_t*>(expected.data()), width * 4, tables);
        if (MapRamps_AVX2(rows, reinterpret_cast<uint8_t*>(actual.data()), width * 4, tables, ramps)) {
            ASSERT_EQ(actual, expected);
        } else {
            ASSERT_FALSE(ordinary) << "ordinary settings left to the tables";
            ASSERT_EQ(actual, std::vector<uint32_t>(source.size(), 0x5A5A5A5Au)) << "refused, yet wrote";
            ++refused;
        }
    }
    EXPECT_GT(refused, 0) << "no ramp the arithmetic cannot follow: the check is not being tried";
}
#endif

}  // namespace
}  // namespace tonvista

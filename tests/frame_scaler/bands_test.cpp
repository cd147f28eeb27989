// Bands of destination rows, each rendered by a scaler of its own (one per thread),
// give the bytes of one Process over the whole picture, edge rows included.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "frame_scaler/frame_scaler.h"
#include "platform/threads/band_pool.h"
#include "scaler_test_support.h"

namespace {

using frame_scaler::FrameScaler;
using frame_scaler::testing::TestBitmap;

constexpr uint32_t kUnwritten = 0xA5A5A5A5u;

// Source size, destination extents and bitmap size, offsets.
struct Case {
    int sourceWidth, sourceHeight;
    double destinationWidth, destinationHeight;
    int width, height;
    double offsetX, offsetY;
};

// Unequal bands, one-row bands, more threads than rows, a one-pixel-wide picture,
// a strong shrink (the window of rows jumps), enlarging (rows repeat the edges),
// offsets past both edges and a source shorter than the kernel.
const Case kCases[] = {
    {9, 17, 13, 11, 13, 11, 0.0, 0.0},
    {21, 40, 7.5, 3.2, 8, 4, 0.3, -0.7},
    {5, 3, 17, 29, 17, 29, 0.0, 0.0},
    {11, 13, 11, 13, 11, 13, -4.6, 7.25},
    {1, 9, 1, 9, 1, 9, 0.0, -2.5},
    {12, 2, 12, 10, 12, 10, 0.0, 0.4},
    {14, 31, 6.4, 3, 7, 3, 0.0, 1.0},
    {16, 16, 16, 16, 16, 16, 3.0, -20.0},
};

// Each mode on both axes, and mixed pairs that take the combined passes, the one-row
// ring, the cubic tables and the precise tables.
const std::pair<int32_t, int32_t> kModePairs[] = {
    {frame_scaler::kNearest, frame_scaler::kNearest},
    {frame_scaler::kBilinear, frame_scaler::kBilinear},
    {frame_scaler::kBicubic, frame_scaler::kBicubic},
    {frame_scaler::kPreciseBilinear, frame_scaler::kPreciseBilinear},
    {frame_scaler::kPreciseBicubic075, frame_scaler::kPreciseBicubic075},
    {frame_scaler::kPreciseBicubic060, frame_scaler::kPreciseBicubic060},
    {frame_scaler::kPreciseBicubic100, frame_scaler::kPreciseBicubic100},
    {frame_scaler::kBicubic060, frame_scaler::kBicubic060},
    {frame_scaler::kLanczos3, frame_scaler::kLanczos3},
    {frame_scaler::kLanczos3, frame_scaler::kNearest},
    {frame_scaler::kBicubic, frame_scaler::kBilinear},
    {frame_scaler::kNearest, frame_scaler::kLanczos3},
    {frame_scaler::kBilinear, frame_scaler::kPreciseBicubic060},
};

// One Process over the whole destination.
std::vector<uint32_t> Whole(int32_t horizontal, int32_t vertical, const Case& c, TestBitmap& source) {
    TestBitmap destination(c.width, c.height, 1, kUnwritten);
    FrameScaler scaler;
    scaler.Setup(horizontal, vertical, c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight);
    EXPECT_TRUE(scaler.Process(destination.Bitmap(), source.Bitmap(), c.offsetX, c.offsetY));
    return destination.Memory();
}

// Every band of the pool's split on a scaler of its own.
std::vector<uint32_t> Banded(int32_t horizontal, int32_t vertical, const Case& c, TestBitmap& source,
                             platform::BandPool& pool) {
    TestBitmap destination(c.width, c.height, 1, kUnwritten);
    std::atomic<int> failures{0};
    pool.Run(c.height, c.width, [&](const platform::Band& band) {
        FrameScaler scaler;
        scaler.Setup(horizontal, vertical, c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight);
        if (!scaler.ProcessRows(destination.Bitmap(), source.Bitmap(), c.offsetX, c.offsetY, band.begin, band.end))
            failures.fetch_add(1);
    });
    EXPECT_EQ(failures.load(), 0);
    return destination.Memory();
}

TEST(FrameScalerBands, ConcurrentBandsMatchOneProcess) {
    std::vector<std::unique_ptr<platform::BandPool>> pools;
    for (int threads : {1, 2, 3, 7}) pools.push_back(std::make_unique<platform::BandPool>(threads, 1));
    std::mt19937 random(41);
    for (const Case& c : kCases) {
        TestBitmap source(c.sourceWidth, c.sourceHeight, 2);
        source.FillRandom(random);
        for (const auto& [horizontal, vertical] : kModePairs) {
            const std::vector<uint32_t> whole = Whole(horizontal, vertical, c, source);
            for (auto& pool : pools)
                ASSERT_EQ(Banded(horizontal, vertical, c, source, *pool), whole)
                    << "source " << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height
                    << ", modes " << horizontal << "/" << vertical << ", " << pool->threads() << " threads";
        }
    }
}

// Any row range, down to single rows in any order, on one scaler reused: each row gets
// the bytes of the whole Process and rows outside the range stay as they were. Every
// pair of modes.
TEST(FrameScalerBands, RowRangesInAnyOrderMatchOneProcess) {
    std::mt19937 random(43);
    for (const Case& c : kCases) {
        TestBitmap source(c.sourceWidth, c.sourceHeight, 0);
        source.FillRandom(random);
        for (int32_t mode = 0; mode < 81; ++mode) {
            const int32_t horizontal = mode % 9, vertical = mode / 9;
            const std::vector<uint32_t> whole = Whole(horizontal, vertical, c, source);
            TestBitmap destination(c.width, c.height, 1, kUnwritten);
            FrameScaler scaler;
            scaler.Setup(horizontal, vertical, c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight);
            for (int row = c.height - 1; row >= 0; --row) {
                ASSERT_TRUE(scaler.ProcessRows(destination.Bitmap(), source.Bitmap(), c.offsetX, c.offsetY, row,
                                               row + 1));
                for (int y = 0; y < row; ++y)
                    for (int x = 0; x < c.width; ++x) ASSERT_EQ(destination.At(x, y), kUnwritten);
            }
            EXPECT_EQ(destination.Memory(), whole)
                << "modes " << horizontal << "/" << vertical << ", " << c.width << "x" << c.height;
            // Ranges reaching past the picture are clipped to it; empty ones write nothing.
            TestBitmap clipped(c.width, c.height, 1, kUnwritten);
            ASSERT_TRUE(scaler.ProcessRows(clipped.Bitmap(), source.Bitmap(), c.offsetX, c.offsetY, 2, 2));
            EXPECT_EQ(clipped.Memory(), TestBitmap(c.width, c.height, 1, kUnwritten).Memory());
            ASSERT_TRUE(scaler.ProcessRows(clipped.Bitmap(), source.Bitmap(), c.offsetX, c.offsetY, -5, 1 << 30));
            EXPECT_EQ(clipped.Memory(), whole);
        }
    }
}

}  // namespace

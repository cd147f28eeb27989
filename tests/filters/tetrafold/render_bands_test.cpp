// The maps and the renderer in bands of rows on 1, 2, 3 and 7 threads against the calling
// thread alone: the same bytes for any split, on every path, and nothing written outside the
// frame. Pools cut even the smallest frame (one row of work is enough for a band).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace tetrafold {
namespace {

using platform::BandPool;
using platform::CpuLevel;
using support::GuardedFrame;

// 1 is the serial case. 7 exceeds the height of most of the sizes, so bands must shrink to one
// row.
constexpr int kThreads[] = {1, 2, 3, 7};

struct Size {
    int width, height;
};
// Bands of unequal height (11 rows on 2, 3 and 7 threads), bands of one row, more threads than
// rows, a single row, a frame one pixel wide.
constexpr Size kSizes[] = {{29, 11}, {17, 5}, {40, 3}, {1, 9}, {13, 1}, {70, 16}};

// Written into the guards and into maps before a banded run, so an entry no band writes stays
// visibly wrong.
constexpr uint32_t kSentinel = 0xDEADBEEF;

SourceView Source(const GuardedFrame& frame) { return {frame.MemoryRow(0), frame.pitch()}; }
DestinationView Destination(GuardedFrame& frame) { return {frame.MemoryRow(0), frame.pitch()}; }

GuardedFrame RandomFrame(Size size, std::mt19937& random) {
    GuardedFrame frame(size.width, size.height, static_cast<int>(random() % 3), kSentinel);
    for (int row = 0; row < size.height; ++row)
        for (int column = 0; column < size.width; ++column) frame.Memory(column, row) = random();
    return frame;
}

// Corners inside, on and a little beyond the frame, so maps hold samples, markers and coverage.
Quadrilateral RandomCorners(Size size, std::mt19937& random) {
    // `random() % (width + 6)` gives 0..width+5, so after subtracting 3 corners land in
    // -3..width+2.
    auto x = [&] { return static_cast<int32_t>(random() % uint32_t(size.width + 6)) - 3; };
    auto y = [&] { return static_cast<int32_t>(random() % uint32_t(size.height + 6)) - 3; };
    return {x(), y(), x(), y(), x(), y(), x(), y()};
}

// A pool that really cuts a frame of `size` into one band per thread, up to one per row.
void ExpectBandPerThread(const BandPool& pool, Size size) {
    // For 7 threads, 11 rows give 7 bands and 3 rows give 3, because there can be no more bands
    // than rows.
    ASSERT_EQ(pool.BandCount(size.height, size.width), std::min(pool.threads(), size.height));
}

// Maps built on the calling thread alone are the reference. Each pool size must produce identical
// entries, starting from sentinel-filled maps so any entry skipped by every band fails.
TEST(RenderBands, ConcurrentMapsMatchTheCallingThread) {
    std::mt19937 random(4242);
    for (Size size : kSizes) {
        const size_t entries = size_t(size.width) * size.height;
        for (int32_t transform : {0, 1, 2, 7}) {  // biquadratic, projective, "Strange"; 7: identity entries
            const Quadrilateral in = RandomCorners(size, random), out = RandomCorners(size, random);
            const bool crop = random() % 2 == 0;
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " transform " << transform
                                            << (crop ? " cropped" : ""));
            std::vector<int32_t> expectedX(entries), expectedY(entries);
            ComputeMaps(in, out, transform, crop, size.width, size.height, expectedX.data(), expectedY.data());
            for (int threads : kThreads) {
                // Built the same way in every test here, so ExpectBandPerThread can check that
                // each thread really gets its own band.
                BandPool pool(threads, 1);
                ExpectBandPerThread(pool, size);
                std::vector<int32_t> mapX(entries, kSentinel), mapY(entries, kSentinel);
                ComputeMaps(in, out, transform, crop, size.width, size.height, mapX.data(), mapY.data(), pool);
                EXPECT_EQ(mapX, expectedX) << threads << " threads";
                EXPECT_EQ(mapY, expectedY) << threads << " threads";
            }
        }
    }
}

// The plain kernel on the calling thread is the reference. Every kernel level this machine runs,
// on every pool size, must match it pixel for pixel and leave the guards around the frame intact.
TEST(RenderBands, ConcurrentMappedViewMatchesThePlainLoops) {
    std::mt19937 random(777);
    for (Size size : kSizes) {
        const size_t entries = size_t(size.width) * size.height;
        // 0 nearest, 1 bilinear, 5 an unknown interpolation: the banded copy.
        for (int32_t interpolation : {0, 1, 5}) {
            const GuardedFrame source = RandomFrame(size, random);
            std::vector<int32_t> mapX(entries), mapY(entries);
            // Real maps with cropping from random corners and a random transform 0..2, so the maps
            // hold samples, outside markers and coverage.
            ComputeMaps(RandomCorners(size, random), RandomCorners(size, random), static_cast<int32_t>(random() % 3),
                        true, size.width, size.height, mapX.data(), mapY.data());
            // Masked to 24 bits, matching the colours the settings hold.
            const uint32_t fill = random() & 0xFFFFFF;
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " interpolation " << interpolation);
            GuardedFrame expected(size.width, size.height, 1, kSentinel);
            RenderMapped(Source(source), Destination(expected), size.width, size.height, mapX.data(), mapY.data(),
                         interpolation, fill, CpuLevel::kPlain);
            for (CpuLevel path : RenderKernelLevels()) {
                for (int threads : kThreads) {
                    SCOPED_TRACE(testing::Message() << platform::CpuLevelName(path) << ", " << threads << " threads");
                    BandPool pool(threads, 1);
                    GuardedFrame actual(size.width, size.height, 1, kSentinel);
                    RenderMapped(Source(source), Destination(actual), size.width, size.height, mapX.data(),
                                 mapY.data(), interpolation, fill, path, pool);
                    ASSERT_TRUE(support::SamePixels(actual.bitmap(), expected.bitmap()));
                    ASSERT_TRUE(actual.GuardsIntact());
                }
            }
        }
    }
}

// The selection outline is drawn through the same band split: each level and pool size must match
// the plain calling-thread result and stay inside the guards.
TEST(RenderBands, ConcurrentSelectionViewMatchesThePlainLoops) {
    std::mt19937 random(31337);
    for (Size size : kSizes) {
        const GuardedFrame source = RandomFrame(size, random);
        const Quadrilateral corners = RandomCorners(size, random);
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        GuardedFrame expected(size.width, size.height, 1, kSentinel);
        RenderSelection(Source(source), Destination(expected), size.width, size.height, corners, CpuLevel::kPlain);
        for (CpuLevel path : RenderKernelLevels()) {
            for (int threads : kThreads) {
                SCOPED_TRACE(testing::Message() << platform::CpuLevelName(path) << ", " << threads << " threads");
                BandPool pool(threads, 1);
                GuardedFrame actual(size.width, size.height, 1, kSentinel);
                RenderSelection(Source(source), Destination(actual), size.width, size.height, corners, path, pool);
                ASSERT_TRUE(support::SamePixels(actual.bitmap(), expected.bitmap()));
                ASSERT_TRUE(actual.GuardsIntact());
            }
        }
    }
}

// The whole frame as Run makes it: maps built on the pool when missing, then the chosen view.
TEST(RenderBands, ConcurrentFrameMatchesTheCallingThread) {
    std::mt19937 random(99);
    for (Size size : kSizes) {
        for (int round = 0; round < 3; ++round) {
            // Zero-initialised, so both map pointers start null and RenderFrame must build the
            // maps itself.
            TetrafoldSettings settings{};
            const Quadrilateral in = RandomCorners(size, random), out = RandomCorners(size, random);
            settings.xA1 = in.xA, settings.yA1 = in.yA, settings.xB1 = in.xB, settings.yB1 = in.yB;
            settings.xC1 = in.xC, settings.yC1 = in.yC, settings.xD1 = in.xD, settings.yD1 = in.yD;
            settings.xA2 = out.xA, settings.yA2 = out.yA, settings.xB2 = out.xB, settings.yB2 = out.yB;
            settings.xC2 = out.xC, settings.yC2 = out.yC, settings.xD2 = out.xD, settings.yD2 = out.yD;
            // Only round 2 takes the selection view; rounds 0 and 1 render through the maps.
            settings.showSelection = round == 2 ? 1 : 0;
            settings.forceCropping = static_cast<int32_t>(random() % 2);
            settings.interpolation = static_cast<int32_t>(random() % 2);
            settings.transform = static_cast<int32_t>(random() % 3);
            settings.fillColour = random() & 0xFFFFFF;
            const GuardedFrame source = RandomFrame(size, random);
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " round " << round);
            // The copy is taken before any maps exist, so the reference and each banded copy build
            // their own maps. ReleaseMaps frees them before the next copy is made.
            TetrafoldSettings reference = settings;
            GuardedFrame expected(size.width, size.height, 1, kSentinel);
            RenderFrame(reference, Source(source), Destination(expected), size.width, size.height);
            ReleaseMaps(reference);
            for (int threads : kThreads) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                BandPool pool(threads, 1);
                TetrafoldSettings banded = settings;  // no maps yet: the frame builds them on the pool
                GuardedFrame actual(size.width, size.height, 1, kSentinel);
                RenderFrame(banded, Source(source), Destination(actual), size.width, size.height, pool);
                // Freed before the assertions, because a failing ASSERT returns at once and would
                // otherwise leak the maps.
                ReleaseMaps(banded);
                ASSERT_TRUE(support::SamePixels(actual.bitmap(), expected.bitmap()));
                ASSERT_TRUE(actual.GuardsIntact());
            }
        }
    }
}

}  // namespace
}  // namespace tetrafold

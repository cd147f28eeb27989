/*
 * Checks the scaler's output pixel by pixel. Every Scale call runs the plain-CPU reference passes
 * and the machine's default passes on the same destination pixels. Both results must agree and
 * leave the guard bytes intact, and the default result is returned. Tests then compare that result
 * with values built here from the source: clamp-to-edge reads, byte-wise filter sums in 14-bit
 * fixed point, or another Scale call. The outcome tests call Setup and Process directly. They
 * expect false and an untouched, sentinel-filled frame for every rejected argument or depth, a
 * missing Setup and a failed allocation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "frame_scaler/frame_scaler.h"
#include "scaler_test_support.h"
#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace frame_scaler {
namespace {

using testing::Byte;
using support::GuardedFrame;
using testing::TestBitmap;

// Fill value for destinations whose unwritten pixels must be recognised; Untouched compares every
// picture pixel against it.
constexpr uint32_t kSentinel = 0xdeadbeefu;

// Nothing written: every pixel still the sentinel, every guard byte intact.
::testing::AssertionResult Untouched(const GuardedFrame& frame) {
    // Guards are checked first, so a write into row padding or past the frame is reported even
    // when every picture pixel still matches.
    if (!frame.GuardsIntact()) return ::testing::AssertionFailure() << "a byte outside the picture changed";
    // One sentinel per picture pixel, packed without padding; the product is taken in size_t so a
    // large frame cannot overflow int.
    const std::vector<uint32_t> sentinels(static_cast<size_t>(frame.width()) * frame.height(), kSentinel);
    return support::SamePixels(support::PixelView::Picture(frame.bitmap()),
                               support::PixelView::Packed(sentinels, frame.width(), frame.height()));
}

// Runs one Setup and one Process with the reference passes and with the best ones of
// this machine; both must agree, and the result of the best ones is returned.
bool Scale(GuardedFrame& destination, TestBitmap& source, int32_t horizontal, int32_t vertical, double dw, double dh,
           double sw, double sh, double ox, double oy) {
    // The reference passes write into this copy, so the caller's frame ends up holding the result
    // of the default passes that is returned.
    GuardedFrame copy = destination;
    FrameScaler reference;
    // Only this scaler is pinned to the plain level; the second one keeps whatever level it starts
    // with.
    reference.UseCpuLevel(platform::CpuLevel::kPlain);
    reference.Setup(horizontal, vertical, dw, dh, sw, sh);
    const bool referenceResult = reference.Process(copy.bitmap(), source.Bitmap(), ox, oy);
    FrameScaler fast;
    fast.Setup(horizontal, vertical, dw, dh, sw, sh);
    const bool fastResult = fast.Process(destination.bitmap(), source.Bitmap(), ox, oy);
    // The two Process results must also agree, so a refusal by only one of the paths is caught.
    EXPECT_EQ(referenceResult, fastResult);
    EXPECT_TRUE(support::SamePixels(destination.bitmap(), copy.bitmap())) << "fast passes against the reference";
    EXPECT_TRUE(copy.GuardsIntact()) << "the reference passes wrote outside the destination";
    EXPECT_TRUE(destination.GuardsIntact()) << "the fast passes wrote outside the destination";
    return fastResult;
}

// A fixed seed gives every run of a test the same pixels; padding widens the row stride without
// adding picture pixels.
TestBitmap RandomBitmap(int width, int height, uint32_t seed, int padding = 0) {
    TestBitmap bitmap(width, height, padding);
    std::mt19937 random(seed);
    bitmap.FillRandom(random);
    return bitmap;
}

// At equal extents, Lanczos3 with integer offsets must reproduce the source shifted by the offset,
// reading past the picture as the edge pixel; shift {30, 1} on the 23-wide source turns every
// column into a copy of column 22.
TEST(FrameScalerPasses, Lanczos3IntegerShiftCopiesWithEdgesRepeated) {
    TestBitmap source = RandomBitmap(23, 17, 1);
    const int shifts[][2] = {{0, 0}, {3, -2}, {-5, 7}, {30, 1}, {-40, -30}};
    for (const auto& shift : shifts) {
        GuardedFrame destination(23, 17);
        ASSERT_TRUE(Scale(destination, source, 8, 8, 23, 17, 23, 17, shift[0], shift[1]));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(destination.At(x, y), source.Clamped(x + shift[0], y + shift[1]))
                    << x << "," << y << " shift " << shift[0] << "," << shift[1];
    }
}

// Modes 2 and 7 at scale one must keep the low three bytes of every pixel; the top byte survives
// only away from the edges and reads 0 in the edge columns.
TEST(FrameScalerPasses, CubicAtScaleOneKeepsColoursAndClearsTopByteInEdgeColumns) {
    for (int mode : {2, 7}) {
        TestBitmap source = RandomBitmap(19, 11, 2);
        GuardedFrame destination(19, 11);
        ASSERT_TRUE(Scale(destination, source, mode, mode, 19, 11, 19, 11, 0, 0));
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 19; ++x) {
                const uint32_t out = destination.At(x, y);
                const uint32_t in = source.At(x, y);
                EXPECT_EQ(out & 0xffffffu, in & 0xffffffu) << x << "," << y;
                // In a 19-wide row the edge columns are 0, 17 and 18: the first column and the
                // last two.
                const bool edge = x == 0 || x == 17 || x == 18;
                EXPECT_EQ(out >> 24, edge ? 0u : in >> 24) << x << "," << y;
            }
        }
    }
}

// With a one-row source, every vertical filter sees only that row repeated. Each output row must
// therefore equal a one-row destination scaled with the same horizontal mode and offset, and the
// vertical offset -0.4 must not matter.
TEST(FrameScalerPasses, OneRowSourceGivesTheHorizontalPassInEveryRow) {
    TestBitmap source = RandomBitmap(29, 1, 3);
    for (int horizontal = 0; horizontal <= 8; ++horizontal) {
        GuardedFrame single(41, 1);
        // Reference row: vertical mode 0 and a destination height of 1, with the same horizontal
        // offset 0.3.
        ASSERT_TRUE(Scale(single, source, horizontal, 0, 41, 1, 29, 1, 0.3, 0));
        for (int vertical = 0; vertical <= 8; ++vertical) {
            GuardedFrame destination(41, 7);
            ASSERT_TRUE(Scale(destination, source, horizontal, vertical, 41, 7, 29, 1, 0.3, -0.4));
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 41; ++x)
                    ASSERT_EQ(destination.At(x, y), single.At(x, 0)) << horizontal << "," << vertical << " at " << x << "," << y;
        }
    }
}

// Mode 2 doubles a 6-row source vertically. Clamping makes rows -2, -1 and 0 all read source row
// 0, so their three coefficients act as one weight on that row.
TEST(FrameScalerPasses, DoubledHeightInCubicModeReadsRowsZeroZeroZeroOne) {
    TestBitmap source = RandomBitmap(5, 6, 4);
    GuardedFrame destination(5, 12);
    ASSERT_TRUE(Scale(destination, source, 0, 2, 5, 12, 5, 6, 0, 0));
    // Output row 0 sits at -0.25 + 1/512: rows -2 ... 1, phase 192.
    const int32_t* c = CubicTable075().plain[192];
    for (int x = 0; x < 5; ++x) {
        uint32_t expected = 0;
        for (int b = 0; b < 4; ++b) {
            const int32_t top = static_cast<int32_t>(Byte(source.At(x, 0), b));
            const int32_t next = static_cast<int32_t>(Byte(source.At(x, 1), b));
            // 8192 is half of 2^14, so the shift after it rounds to nearest instead of truncating.
            int32_t sum = 8192 + (c[0] + c[1] + c[2]) * top + c[3] * next;
            sum >>= 14;
            // Negative lobes can push a sum out of 0..255, so each byte is clamped before it goes
            // back to its place.
            expected |= static_cast<uint32_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum) << (8 * b);
        }
        EXPECT_EQ(destination.At(x, 0), expected) << x;
    }
}

// Bilinear at scale one with offset 0.5 on both axes puts each output pixel halfway between four
// source pixels. Each byte must be their truncated mean. The last row and column are skipped
// because their square reaches past the picture.
TEST(FrameScalerPasses, BilinearOnBothAxesAtHalfPixelIsTheTwoByTwoMean) {
    TestBitmap source = RandomBitmap(13, 9, 5);
    GuardedFrame destination(13, 9);
    ASSERT_TRUE(Scale(destination, source, 1, 1, 13, 9, 13, 9, 0.5, 0.5));
    for (int y = 0; y + 1 < 9; ++y) {
        for (int x = 0; x + 1 < 13; ++x) {
            uint32_t expected = 0;
            for (int b = 0; b < 4; ++b) {
                const uint32_t sum = Byte(source.At(x, y), b) + Byte(source.At(x + 1, y), b) +
                                     Byte(source.At(x, y + 1), b) + Byte(source.At(x + 1, y + 1), b);
                expected |= (sum / 4) << (8 * b);
            }
            ASSERT_EQ(destination.At(x, y), expected) << x << "," << y;
        }
    }
}

// Nearest halving with its 0.5 bias samples at (x + 0.5) * 2 = 2x + 1, so output 3 reads source 7
// and output 0 reads source 1.
TEST(FrameScalerPasses, NearestHalvingTakesOddPixels) {
    TestBitmap source = RandomBitmap(20, 14, 6);
    GuardedFrame destination(10, 7);
    ASSERT_TRUE(Scale(destination, source, 0, 0, 10, 7, 20, 14, 0, 0));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(destination.At(x, y), source.At(2 * x + 1, 2 * y + 1));
    // Nearest at scale one is a copy, the last column included.
    GuardedFrame same(20, 14);
    // At scale one the nearest planner leaves the last pixel outside, and that pixel must still be
    // copied.
    ASSERT_TRUE(Scale(same, source, 0, 0, 20, 14, 20, 14, 0, 0));
    EXPECT_TRUE(support::SamePixels(same.bitmap(), source.Bitmap()));
}

// Enlarging with modes 4, 5 and 6 must give exactly the bytes of mode 7 for the same sizes and
// offsets.
TEST(FrameScalerPasses, EnlargedPreciseBicubicUsesTheSharedTableOfMinusPointSixty) {
    TestBitmap source = RandomBitmap(11, 8, 7);
    GuardedFrame expected(25, 19);
    ASSERT_TRUE(Scale(expected, source, 7, 7, 25, 19, 11, 8, 0.2, 0.1));
    for (int mode : {4, 5, 6}) {
        GuardedFrame destination(25, 19);
        ASSERT_TRUE(Scale(destination, source, mode, mode, 25, 19, 11, 8, 0.2, 0.1));
        EXPECT_TRUE(support::SamePixels(destination.bitmap(), expected.bitmap())) << mode;
    }
}

// The scaled extent covers only the top-left block of a 30x25 destination. Everything to its right
// or below must keep the sentinel, and every pixel inside must have been written.
TEST(FrameScalerPasses, PixelsOutsideTheCoveredBlockAreUntouched) {
    TestBitmap source = RandomBitmap(16, 12, 8);
    const int modes[][2] = {{0, 0}, {1, 1}, {8, 8}, {2, 3}, {0, 8}, {1, 0}};
    for (const auto& mode : modes) {
        // Three padding pixels per row and a sentinel fill, so a stray write shows up both in the
        // pixels and in the guards.
        GuardedFrame destination(30, 25, 3, kSentinel);
        ASSERT_TRUE(Scale(destination, source, mode[0], mode[1], 20.3, 14.4, 16, 12, -1.5, 2.25));
        // 20.3 covers 20 columns, 14.4 covers 14 rows.
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 30; ++x) {
                if (x >= 20 || y >= 14) {
                    ASSERT_EQ(destination.At(x, y), kSentinel) << mode[0] << "," << mode[1] << " " << x << "," << y;
                } else {
                    ASSERT_NE(destination.At(x, y), kSentinel);
                }
            }
        }
        // Padding after each row is never written either.
        EXPECT_TRUE(destination.GuardsIntact());
    }
}

// A 9x5 destination given the full 32x24 extent must equal the top-left corner of the full result:
// clipping drops output pixels but moves no sample position.
TEST(FrameScalerPasses, SmallerDestinationClipsWithoutSamplingFurther) {
    TestBitmap source = RandomBitmap(16, 12, 9);
    GuardedFrame full(32, 24);
    ASSERT_TRUE(Scale(full, source, 8, 2, 32, 24, 16, 12, 0.7, -0.3));
    GuardedFrame clipped(9, 5);
    ASSERT_TRUE(Scale(clipped, source, 8, 2, 32, 24, 16, 12, 0.7, -0.3));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(clipped.At(x, y), full.At(x, y));
}

// For every mode, a 1x1 source enlarged to 6x4 must keep one flat colour in its low three bytes;
// shrinking a 7x5 source to a single pixel only has to succeed.
TEST(FrameScalerPasses, OnePixelSourcesAndDestinations) {
    TestBitmap source = RandomBitmap(1, 1, 10);
    for (int mode = 0; mode <= 8; ++mode) {
        GuardedFrame destination(6, 4);
        ASSERT_TRUE(Scale(destination, source, mode, mode, 6, 4, 1, 1, -0.3, 0.8));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // A flat picture stays flat; cubic edge kernels clear the top byte.
                const uint32_t out = destination.At(x, y);
                EXPECT_EQ(out & 0xffffffu, source.At(0, 0) & 0xffffffu) << mode;
            }
        GuardedFrame tiny(1, 1);
        TestBitmap big = RandomBitmap(7, 5, 11);
        EXPECT_TRUE(Scale(tiny, big, mode, mode, 1, 1, 7, 5, 0, 0)) << mode;
    }
}

// Each case must make Process return false and write nothing. The cases are modes outside 0..8, a
// zero, negative, NaN or infinite extent, and NaN, infinite or 1e300 offsets. A destination extent
// of 0.3 also fails because it covers no pixel centre.
TEST(FrameScalerOutcomes, InvalidArgumentsReturnFalseAndWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { int32_t horizontal, vertical; double dw, dh, sw, sh, ox, oy; };
    const Case cases[] = {
        {9, 0, 10, 10, 10, 10, 0, 0}, {0, -1, 10, 10, 10, 10, 0, 0}, {8, 8, 0, 10, 10, 10, 0, 0},
        {8, 8, 10, -10, 10, 10, 0, 0}, {8, 8, 10, 10, 0, 10, 0, 0}, {1, 1, 10, 10, 10, -3, 0, 0},
        {8, 8, nan, 10, 10, 10, 0, 0}, {8, 8, 10, 10, inf, 10, 0, 0}, {2, 2, 10, 10, 10, 10, nan, 0},
        {0, 0, 10, 10, 10, 10, 0, -inf}, {3, 3, 10, 10, 10, 10, 1e300, 0}, {8, 8, 0.3, 10, 10, 10, 0, 0},
    };
    TestBitmap source = RandomBitmap(10, 10, 12);
    for (const Case& c : cases) {
        // No padding and a sentinel fill, so Untouched can check every pixel and guard.
        GuardedFrame destination(10, 10, 0, kSentinel);
        FrameScaler scaler;
        scaler.Setup(c.horizontal, c.vertical, c.dw, c.dh, c.sw, c.sh);
        EXPECT_FALSE(scaler.Process(destination.bitmap(), source.Bitmap(), c.ox, c.oy))
            << c.horizontal << "," << c.vertical << " " << c.dw << " " << c.dh << " " << c.sw << " " << c.sh;
        ASSERT_TRUE(Untouched(destination));
    }
    // Depths that differ or are not 32 bits.
    FrameScaler scaler;
    scaler.Setup(8, 8, 10, 10, 10, 10);
    GuardedFrame destination(10, 10, 0, kSentinel);
    // First both bitmaps are 24-bit, then only the source is. Both calls must fail and write
    // nothing, and after the source is set back to 32 the same scaler must work.
    destination.bitmap().depth = 24;
    source.Bitmap().depth = 24;
    EXPECT_FALSE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
    destination.bitmap().depth = 32;
    EXPECT_FALSE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
    ASSERT_TRUE(Untouched(destination));
    source.Bitmap().depth = 32;
    // A refused depth must leave the scaler's earlier Setup usable.
    EXPECT_TRUE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
}

TEST(FrameScalerOutcomes, ProcessWithoutSetupReturnsFalse) {
    TestBitmap source = RandomBitmap(4, 4, 20);
    GuardedFrame destination(4, 4, 0, kSentinel);
    FrameScaler scaler;
    // A scaler that never had Setup must refuse and leave the frame as it was.
    EXPECT_FALSE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
    ASSERT_TRUE(Untouched(destination));
}

// One Setup followed by Process calls at three offsets must match a fresh pair of scalers at each
// offset, so no call leaves state that changes the next. An extent of 29.5 by 31.2 needs a 30x32
// destination.
TEST(FrameScalerPasses, RepeatedProcessAfterOneSetupMatchesFreshScalers) {
    TestBitmap source = RandomBitmap(37, 23, 21);
    const int modes[][2] = {{8, 8}, {2, 5}, {1, 1}, {0, 0}, {0, 2}};
    for (const auto& mode : modes) {
        FrameScaler reused;
        reused.Setup(mode[0], mode[1], 29.5, 31.2, 37, 23);
        for (double offset : {0.0, -3.7, 12.25}) {
            GuardedFrame once(30, 32);
            ASSERT_TRUE(Scale(once, source, mode[0], mode[1], 29.5, 31.2, 37, 23, offset, -offset));
            GuardedFrame again(30, 32);
            ASSERT_TRUE(reused.Process(again.bitmap(), source.Bitmap(), offset, -offset));
            EXPECT_TRUE(support::SamePixels(again.bitmap(), once.bitmap()))
                << mode[0] << "," << mode[1] << " offset " << offset;
        }
    }
}

// Fails the first allocation, then the second, and so on, until a Setup ends ready. Each failed
// Setup must leave Process refusing and the frame untouched, and a second Setup on the same scaler
// must work again.
TEST(FrameScalerOutcomes, FailedAllocationInSetupMakesProcessReturnFalse) {
    TestBitmap source = RandomBitmap(12, 9, 13);
    const int modes[][2] = {{8, 8}, {3, 5}, {2, 1}, {1, 1}, {0, 0}};
    for (const auto& mode : modes) {
        for (int failing = 1;; ++failing) {
            FrameScaler scaler;
            detail::FailAllocationAfter(failing);
            scaler.Setup(mode[0], mode[1], 7, 5, 12, 9);
            const bool lastOneFailed = !scaler.IsReady();
            // Zero turns the injected failures off before Process and the retrying Setup run.
            detail::FailAllocationAfter(0);
            GuardedFrame destination(7, 5, 0, kSentinel);
            if (!lastOneFailed) {
                EXPECT_TRUE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
                EXPECT_GT(failing, 1) << "Setup allocates something in every mode";
                break;
            }
            EXPECT_FALSE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0)) << failing;
            ASSERT_TRUE(Untouched(destination));
            // A later Setup that gets its memory works again.
            scaler.Setup(mode[0], mode[1], 7, 5, 12, 9);
            EXPECT_TRUE(scaler.Process(destination.bitmap(), source.Bitmap(), 0, 0));
        }
    }
}

// The horizontal walk of the table modes runs in 16.16 and can fall behind the
// 32.32 plan, so the first inside column may start one pixel before the row. The
// source row is the first in its allocation so that a stray read is caught by the
// address sanitizer; the result must be that of reading pixel 0 instead.
TEST(FrameScalerPasses, LaggingWalkNeverReadsBeforeTheRow) {
    // An 80-pixel row shrunk to 40 in mode 3. The four-tap table built here with the same sizes
    // supplies the coefficients for the expected sums.
    TestBitmap source = RandomBitmap(80, 1, 14);
    int found = 0;
    int32_t taps = 0;
    CoefficientTable table = BuildPreciseBilinearTable(40, 79.9, taps);
    ASSERT_EQ(taps, 4);
    // Offsets that put column 1 just past source position 1, where its taps start at
    // pixel 0, swept in steps of 2^-24 pixel.
    const double scale = 79.9 / 40;
    // At step 0, the offset plus 1.5 times the scale (column 1's centre) comes to 1.5 - 1/512. The
    // 4096 steps of 2^-24 then cover a window of 1/4096 pixel above it.
    const double base = 1.0 - 1.5 * scale + 0.5 - 1.0 / 512;
    for (int step = 0; step < 4096 && found < 3; ++step) {
        const double offset = base + step / 16777216.0;
        FrameScaler probe;
        probe.Setup(3, 0, 40, 1, 79.9, 1);
        GuardedFrame destination(40, 1);
        ASSERT_TRUE(Scale(destination, source, 3, 0, 40, 1, 79.9, 1, offset, 0));
        ASSERT_TRUE(probe.Process(destination.bitmap(), source.Bitmap(), offset, 0));
        const AxisPlan& plan = probe.HorizontalPlan();
        // A plan without inside columns has no walk to check.
        if (plan.inside == 0) continue;
        // Rebuilds the 16.16 walk. The 32.32 start and step are cut to 16.16, and the start is
        // advanced by one truncated step per partial column, so it can lag the exact position.
        const int64_t position = (plan.position >> 16) + plan.partialBefore * (plan.step >> 16);
        // The first of four taps sits one pixel below the integer part; only a negative first tap
        // is the case sought.
        const int64_t first = (position >> 16) - 1;
        if (first >= 0) continue;
        ++found;
        const int column = plan.outsideBefore + plan.partialBefore;
        // Each phase holds 2 * taps int16 values, and bits 8 to 15 of the 16.16 position select
        // one of 256 phases.
        const int16_t* entry = reinterpret_cast<const int16_t*>(table.get()) + 2 * taps * ((position >> 8) & 255);
        uint32_t expected = 0;
        for (int b = 0; b < 4; ++b) {
            int32_t sum = 8192;
            for (int j = 0; j < 4; ++j)
                sum += PackedCoefficient(entry, j) * static_cast<int32_t>(Byte(source.Clamped(static_cast<int>(first) + j, 0), b));
            sum >>= 14;
            expected |= static_cast<uint32_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum) << (8 * b);
        }
        EXPECT_EQ(destination.At(column, 0), expected) << "offset " << offset;
    }
    // If no offset in the sweep hit the case, the test checked nothing, so it fails.
    EXPECT_GT(found, 0) << "no offset made the walk fall behind";
}

// Widths 1 to 3 in mode 2, swept over offsets -1.3 to 1.3. Only Scale's own agreement and guard
// checks apply here, together with any out-of-row read the address sanitizer catches.
TEST(FrameScalerPasses, CubicEdgeKernelsOfTwoAndThreePixelSourcesStayInsideTheRow) {
    for (int width : {1, 2, 3}) {
        TestBitmap source = RandomBitmap(width, 2, 15 + width);
        for (double offset = -1.3; offset < 1.3; offset += 0.05) {
            GuardedFrame destination(17, 3);
            ASSERT_TRUE(Scale(destination, source, 2, 2, 17, 3, width, 2, offset, 0.1));
        }
    }
}

// Sources of 32768 pixels or more are handled: the 16.16 walk is kept in 64 bits.
TEST(FrameScalerPasses, WideSourcesAreScaledExactly) {
    // 40000 is beyond 32767, so a 16.16 position near the right end of the row, such as 40000 *
    // 65536, no longer fits in a signed 32-bit value.
    const int width = 40000;
    TestBitmap source = RandomBitmap(width, 2, 16);
    GuardedFrame destination(width, 2);
    // Lanczos3 at scale one with an integer shift of 3 copies pixel x + 3, and the last three
    // columns repeat the edge pixel.
    ASSERT_TRUE(Scale(destination, source, 8, 8, width, 2, width, 2, 3, 0));
    for (int x = 0; x < width; ++x) ASSERT_EQ(destination.At(x, 1), source.Clamped(x + 3, 1)) << x;
    ASSERT_TRUE(Scale(destination, source, 2, 0, width, 2, width, 2, 0, 0));
    // Mode 2 at scale one must copy columns 1 to width - 3 exactly; the edge columns, whose top
    // byte the edge kernels clear, are left out.
    for (int x = 1; x < width - 2; ++x) ASSERT_EQ(destination.At(x, 0), source.At(x, 0)) << x;
}

}  // namespace
}  // namespace frame_scaler

/*
 * Checks PlanAxis and the values Setup derives. PlanAxis turns an extent, an offset and a tap
 * count into a 32.32 start and step. It also splits the output pixels into spans: outside, partial
 * and inside, plus the two-sided and both-sided spans of the four-tap planner. The Setup tests
 * check the mode actually used on each axis, the taps, ring rows, biases and the even row width.
 * In the calls here, the seventh PlanAxis argument carries the offset with the bias added, as the
 * far-left case shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame_scaler/frame_scaler.h"

namespace frame_scaler {
namespace {

// The bias Setup reports for filtered modes; the nearest mode uses 0.5 instead, as the Setup table
// shows.
constexpr double kBias = 1.0 / 512;

TEST(PlanAxisTest, CountCoversPixelCentresInsideTheExtentAndClipsToTheBitmap) {
    struct Case { double extent; int32_t bitmap; int32_t count; };
    const Case cases[] = {{100.0, 1000, 100}, {100.7, 1000, 101}, {100.4, 1000, 100}, {100.0, 60, 60}, {0.6, 5, 1}};
    for (const Case& c : cases) {
        AxisPlan plan{};
        ASSERT_TRUE(PlanAxis(c.extent, 50, c.bitmap, 50, 2, false, kBias, plan)) << c.extent;
        EXPECT_EQ(plan.count, c.count) << c.extent;
        EXPECT_EQ(plan.first, 0);
    }
}

TEST(PlanAxisTest, UnplannableAxesFail) {
    AxisPlan plan{};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, NaN or infinite sizes, biases and offsets are all refused rather than
    // planned.
    EXPECT_FALSE(PlanAxis(0.0, 50, 100, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(0.4, 50, 100, 50, 2, false, kBias, plan));  // no pixel centre inside
    EXPECT_FALSE(PlanAxis(100, 50, 0, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(-100, 50, 100, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(100, -50, 100, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(nan, 50, 100, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(100, inf, 100, 50, 2, false, kBias, plan));
    EXPECT_FALSE(PlanAxis(100, 50, 100, 50, 2, false, nan, plan));
    EXPECT_FALSE(PlanAxis(100, 50, 100, 50, 2, false, -inf, plan));
    EXPECT_FALSE(PlanAxis(100, 50, 100, 50, 2, false, 1e30, plan));  // beyond 32.32 positions
}

// Nearest at scale one with offset 0.5: a start of 0.5 in 32.32 is 2^31, a step of 1.0 is 2^32,
// and only the last pixel falls outside.
TEST(PlanAxisTest, NearestAtScaleOneLeavesOnlyTheLastPixelOutside) {
    AxisPlan plan{};
    ASSERT_TRUE(PlanAxis(64, 64, 64, 64, 1, false, 0.5, plan));
    EXPECT_EQ(plan.step, int64_t{1} << 32);
    EXPECT_EQ(plan.position, int64_t{1} << 31);
    EXPECT_EQ(plan.outsideBefore, 0);
    EXPECT_EQ(plan.inside, 63);
    EXPECT_EQ(plan.outsideAfter, 1);
}

// With six taps at scale one, pixels 0 and 1 are partial before and pixels 97 to 99 partial after,
// leaving 95 that read only inside the source.
TEST(PlanAxisTest, GeneralPlannerSplitsSixTapsAtScaleOne) {
    AxisPlan plan{};
    ASSERT_TRUE(PlanAxis(100, 100, 100, 100, 6, false, kBias, plan));
    EXPECT_EQ(plan.outsideBefore, 0);
    EXPECT_EQ(plan.partialBefore, 2);  // taps of pixel n are n - 2 ... n + 3
    EXPECT_EQ(plan.inside, 95);
    EXPECT_EQ(plan.partialAfter, 3);
    EXPECT_EQ(plan.outsideAfter, 0);
    EXPECT_EQ(plan.bothSides, 0);
    // Shifted far left: everything before the picture.
    ASSERT_TRUE(PlanAxis(100, 100, 100, 100, 6, false, -500 + kBias, plan));
    EXPECT_EQ(plan.outsideBefore, 100);
    // 4294967296 is 2^32; position holds the start advanced past those 100 steps.
    EXPECT_EQ(plan.position, plan.step * 100 + static_cast<int64_t>((-500 + kBias) * 4294967296.0));
}

// The four-tap planner at scale one uses taps n - 1 to n + 2. Pixel 0 is partial before and pixel
// 48 partial after. Pixel 49, with two taps past the end, is twoAfter, and the 47 in between are
// inside.
TEST(PlanAxisTest, FourTapPlannerAtScaleOneAndShortSources) {
    AxisPlan plan{};
    ASSERT_TRUE(PlanAxis(50, 50, 50, 50, 4, true, kBias, plan));
    EXPECT_EQ(plan.outsideBefore, 0);
    EXPECT_EQ(plan.twoBefore, 0);
    EXPECT_EQ(plan.partialBefore, 1);
    EXPECT_EQ(plan.inside, 47);
    EXPECT_EQ(plan.partialAfter, 1);
    EXPECT_EQ(plan.twoAfter, 1);
    EXPECT_EQ(plan.outsideAfter, 0);

    // 3 pixels wide, enlarged: no inside pixels, the partial spans still apart.
    ASSERT_TRUE(PlanAxis(30, 3, 30, 3, 4, true, kBias, plan));
    EXPECT_EQ(plan.inside, 0);
    EXPECT_EQ(plan.bothSides, 0);
    EXPECT_GT(plan.partialBefore, 0);

    // 2 pixels wide with pixels between 0 and 1: one bothSides span between the outside ones.
    ASSERT_TRUE(PlanAxis(20, 2, 20, 2, 4, true, kBias, plan));
    EXPECT_GT(plan.bothSides, 0);
    EXPECT_EQ(plan.bothSides, plan.count - plan.outsideBefore - plan.outsideAfter);
    EXPECT_EQ(plan.twoBefore + plan.partialBefore + plan.inside + plan.partialAfter + plan.twoAfter, 0);
}

// For every tap count, source size 1 to 11, offset and extent, the eight spans must be
// non-negative and sum to the count, and inside and bothSides never occur together; the four-tap
// flag is only tried with 4 taps.
TEST(PlanAxisTest, SpansAlwaysAddUpToTheCount) {
    for (int taps : {1, 2, 4, 6, 8, 12}) {
        for (bool fourTap : {false, true}) {
            if (fourTap && taps != 4) continue;
            for (int source = 1; source < 12; ++source) {
                for (double offset = -9.3; offset < 9.0; offset += 0.77) {
                    for (double extent : {0.6, 3.2, 7.0, 19.5}) {
                        AxisPlan p{};
                        // A source extent of 1.1 times the pixel count gives non-integer scales,
                        // and 25 caps the count.
                        ASSERT_TRUE(PlanAxis(extent, source * 1.1, 25, source, taps, fourTap, offset, p));
                        const int32_t spans[] = {p.outsideBefore, p.twoBefore, p.partialBefore, p.inside,
                                                 p.bothSides, p.partialAfter, p.twoAfter, p.outsideAfter};
                        int32_t sum = 0;
                        for (int32_t span : spans) {
                            EXPECT_GE(span, 0);
                            sum += span;
                        }
                        EXPECT_EQ(sum, p.count);
                        EXPECT_TRUE(p.inside == 0 || p.bothSides == 0);
                    }
                }
            }
        }
    }
}

// One Setup call and what it must derive: the mode used on each axis, taps per axis, ring rows and
// the bias per axis.
struct SetupCase {
    int32_t horizontal, vertical;
    double destinationWidth, destinationHeight, sourceWidth, sourceHeight;
    int32_t effectiveHorizontal, effectiveVertical, horizontalTaps, verticalTaps, ringRows;
    double horizontalBias, verticalBias;
};

// Shrinking widens the taps. Mode 5 from 250 to 100 has 12, and mode 8 vertically from 100 rows to
// 50 has 12, against 6 at scale one. Nearest takes 1 tap and a 0.5 bias. Bilinear has a vertical
// bias of 1/32 and no ring rows.
TEST(FrameScalerSetup, EffectiveModesTapsRingRowsAndBiases) {
    const SetupCase cases[] = {
        {3, 3, 640, 480, 320, 240, 1, 1, 2, 2, 0, kBias, 1.0 / 32},   // enlarged precise bilinear becomes bilinear
        {3, 3, 160, 120, 320, 240, 3, 3, 4, 4, 4, kBias, kBias},      // shrunk keeps its own table
        {4, 6, 400, 400, 200, 200, 7, 7, 4, 4, 4, kBias, kBias},      // enlarged precise bicubic becomes mode 7
        {5, 5, 100, 100, 250, 250, 5, 5, 12, 12, 12, kBias, kBias},
        {1, 1, 100, 100, 100, 100, 1, 1, 2, 2, 0, kBias, 1.0 / 32},
        {1, 8, 100, 100, 100, 100, 1, 8, 2, 6, 6, kBias, kBias},
        {1, 8, 100, 50, 100, 100, 1, 8, 2, 12, 12, kBias, kBias},
        {0, 0, 100, 100, 100, 100, 0, 0, 1, 1, 0, 0.5, 0.5},
        {8, 0, 100, 100, 100, 100, 8, 0, 6, 1, 1, kBias, 0.5},
        {0, 1, 100, 100, 100, 100, 0, 1, 1, 2, 2, 0.5, kBias},
        {2, 7, 100, 100, 100, 100, 2, 7, 4, 4, 4, kBias, kBias},
        {8, 8, 100, 100, 100, 100, 8, 8, 6, 6, 6, kBias, kBias},
        {8, 8, 300, 300, 100, 100, 8, 8, 6, 6, 6, kBias, kBias},     // enlarging Lanczos3 still has a table
    };
    for (const SetupCase& c : cases) {
        FrameScaler scaler;
        scaler.Setup(c.horizontal, c.vertical, c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight);
        SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical << " " << c.destinationWidth << "x"
                                        << c.destinationHeight << " from " << c.sourceWidth << "x" << c.sourceHeight);
        EXPECT_TRUE(scaler.IsReady());
        EXPECT_EQ(scaler.HorizontalMode(), c.effectiveHorizontal);
        EXPECT_EQ(scaler.VerticalMode(), c.effectiveVertical);
        EXPECT_EQ(scaler.HorizontalTaps(), c.horizontalTaps);
        EXPECT_EQ(scaler.VerticalTaps(), c.verticalTaps);
        EXPECT_EQ(scaler.RingRows(), c.ringRows);
        // Row buffers exist exactly when ring rows are used.
        EXPECT_EQ(scaler.HasRowBuffers(), c.ringRows > 0);
        EXPECT_EQ(scaler.HorizontalBias(), c.horizontalBias);
        EXPECT_EQ(scaler.VerticalBias(), c.verticalBias);
        if (c.ringRows > 0) {
            // The row width is even and at least the rounded-up destination width.
            EXPECT_EQ(scaler.RowWidth() % 2, 0);
            EXPECT_GE(scaler.RowWidth(), static_cast<int32_t>(std::ceil(c.destinationWidth)));
        }
    }
}

// 100.2 and 100.7 round up to 101 and then to an even 102; 98.5 gives 99 and so 100; 100.0 stays
// 100.
TEST(FrameScalerSetup, RowWidthIsTheCeilingRoundedUpToEven) {
    FrameScaler scaler;
    scaler.Setup(8, 8, 100.2, 50, 100, 50);
    EXPECT_EQ(scaler.RowWidth(), 102);
    scaler.Setup(8, 8, 100.0, 50, 100, 50);
    EXPECT_EQ(scaler.RowWidth(), 100);
    scaler.Setup(8, 8, 100.7, 50, 100, 50);
    EXPECT_EQ(scaler.RowWidth(), 102);
    scaler.Setup(8, 8, 98.5, 50, 100, 50);
    EXPECT_EQ(scaler.RowWidth(), 100);
}

}  // namespace
}  // namespace frame_scaler

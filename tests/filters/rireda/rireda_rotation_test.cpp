// The rotation renderer: angle codes, steps, the span plan, the two samplers and
// whole rotations whose result is known exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "filters/rireda/pipeline.h"
#include "filters/rireda/rotation.h"
#include "frame_scaler/kernels.h"
#include "filters/rireda/working_memory.h"

namespace {

using rireda::RotationState;
using rireda::RowSpan;

// 1.0 in the 32.32 fixed point used by the steps and source coordinates.
constexpr int64_t kOne = int64_t{1} << 32;

// A square picture with its own bitmap record; rows `pitch` bytes apart.
struct Picture {
    int32_t pitch;
    std::vector<uint32_t> pixels;
    plugin_api::FrameBitmap record{};

    // The pitch is in bytes and includes the padding pixels. Example: side 23 with padding 3 gives
    // 104 bytes, or 26 words per row. A height of 0 means a square.
    explicit Picture(int32_t side, int32_t padding = 3, int32_t height = 0) : pitch(4 * (side + padding)) {
        if (height == 0) height = side;
        pixels.assign(static_cast<size_t>(pitch / 4) * height, 0);
        record.data = pixels.data();
        record.depth = 32;
        record.width = side;
        record.height = height;
        record.pitch = pitch;
        record.modulo = pitch - 4 * side;
    }
    // The index is by memory row, with pitch / 4 words per row.
    uint32_t& At(int32_t column, int32_t memoryRow) { return pixels[static_cast<size_t>(memoryRow) * (pitch / 4) + column]; }
};

// The same seed always gives the same picture.
Picture RandomPicture(int32_t side, uint32_t seed) {
    Picture p(side);
    std::mt19937 random(seed);
    for (uint32_t& v : p.pixels) v = random();
    return p;
}

// Planning in the constructor and releasing in the destructor frees the tables even when an
// assertion leaves the test early. A height of 0 plans a square.
struct Planned {
    RotationState state{};
    explicit Planned(uint32_t code, int32_t width, uint32_t fill = 0, int32_t height = 0) {
        state.angleCode = code;
        state.fillColour = fill;
        EXPECT_EQ(rireda::PlanRotation(state, width, height ? height : width), 0);
    }
    ~Planned() { rireda::ReleaseRotation(state); }
};

// The pixels left for the interior once the four bands are taken off. A negative count would mean
// the bands overlap.
int32_t Interior(const RowSpan& s, int32_t width) {
    return width - s.leadFill - s.leadEdge - s.trailEdge - s.trailFill;
}

TEST(RiredaRotation, AngleCodesAndSteps) {
    const struct {
        double degrees;
        uint32_t code;
        int64_t cosStep, sinStep;
    } cases[] = {
        {0, 0, kOne, 0},
        {360, 0, kOne, 0},
        {-720, 0, kOne, 0},
        {90, 1u << 30, 0, -kOne},
        {-90, 3u << 30, 0, kOne},
        {270, 3u << 30, 0, kOne},
        {180, 1u << 31, -kOne, 0},
    };
    // A full turn is 2^32 codes, so 90° is 1 << 30. −90° wraps to 3 << 30, the same code as 270°.
    // Each steps pair is checked exactly in 32.32.
    for (const auto& c : cases) {
        EXPECT_EQ(rireda::AngleCode(c.degrees), c.code) << c.degrees;
        Planned planned(c.code, 4);
        EXPECT_EQ(planned.state.cosStep, c.cosStep) << c.degrees;
        EXPECT_EQ(planned.state.sinStep, c.sinStep) << c.degrees;
    }
    // 180 degrees reads as -180 degrees.
    EXPECT_EQ(static_cast<int32_t>(rireda::AngleCode(180)), INT32_MIN);
    // 28 whole turns fall away: 10240 degrees is 160 degrees, up to the truncation
    // toward zero, which cuts the positive and the negative value one unit apart.
    const uint32_t turned = rireda::AngleCode(10240), plain = rireda::AngleCode(160);
    // 10240 = 28 · 360 + 160.
    EXPECT_EQ(turned + 1, plain);
    // Whole turns far beyond 64 bits, and values that are not numbers.
    EXPECT_EQ(rireda::AngleCode(360.0 * 1e15), 0u);
    // Only that the same huge input gives the same code twice; no particular value is required.
    EXPECT_EQ(rireda::AngleCode(1e300), rireda::AngleCode(1e300));
    // NaN and infinity both give code 0, the same as an angle of 0.
    EXPECT_EQ(rireda::AngleCode(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(rireda::AngleCode(std::numeric_limits<double>::infinity()), 0u);
}

TEST(RiredaRotation, SquareForTheOutput) {
    // The side is the diagonal: sqrt(640² + 480²) = 800. The pitch is 4 · 800 = 3200 bytes.
    const rireda::SquareSize square = rireda::RotationSquare(640, 480);
    EXPECT_EQ(square.side, 800);
    EXPECT_EQ(square.pitch, 3200);
    // sqrt(1920² + 1080²) ≈ 2202.9, cut to 2202.
    EXPECT_EQ(rireda::RotationSquare(1920, 1080).side, 2202);
    EXPECT_EQ(rireda::RotationSquare(1, 1).pitch, 16);
    // Squares beyond 32 bits are computed whole.
    EXPECT_EQ(rireda::RotationSquare(50000, 50000).side, 70710);
}

TEST(RiredaRotation, CubicWeightsAndFourTapFilter) {
    // 256 phases of 8 int16 weights each.
    std::vector<int16_t> table(256 * 8);
    frame_scaler::BuildCubicWeights(table.data(), -0.75, true);
    const struct {
        int phase;
        int16_t w[4];
    } entries[] = {
        {0, {0, 16384, 0, 0}}, {64, {-1727, 14400, 4288, -575}},
        {128, {-1535, 9728, 9728, -1535}}, {192, {-575, 4288, 14400, -1727}},
    };
    for (const auto& e : entries) {
        const int16_t* entry = table.data() + 8 * e.phase;
        // Each entry stores the four weights in pairs: w0, w1, w0, w1, then w2, w3, w2, w3.
        const int16_t packed[8] = {e.w[0], e.w[1], e.w[0], e.w[1], e.w[2], e.w[3], e.w[2], e.w[3]};
        EXPECT_EQ(std::memcmp(entry, packed, sizeof packed), 0) << e.phase;
    }
    // Phase 128 is the midpoint between two source pixels, with two equal inner weights.
    const int16_t* half = table.data() + 8 * 128;
    // 303 before clamping, in every byte (the top byte included).
    EXPECT_EQ(rireda::Cubic4Tap(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, half), 0xFFFFFFFFu);
    // -48 before clamping.
    EXPECT_EQ(rireda::Cubic4Tap(0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, half), 0u);
    // Byte lanes stay apart: (9728·2·100 − 1535·2·10 + 8192) >> 14 = 117 in the green lane.
    EXPECT_EQ(rireda::Cubic4Tap(0x0A00, 0x6400, 0x6400, 0x0A00, half), 0x7500u);
    // Phase 0 puts all the weight, 16384, on the second tap, so the second pixel comes back
    // unchanged.
    EXPECT_EQ(rireda::Cubic4Tap(0x12345678, 0x9ABCDEF0, 0x13579BDF, 0x2468ACE0, table.data()), 0x9ABCDEF0u);
}

TEST(RiredaRotation, BilinearWeightsAtTheLastFraction) {
    // fx = fy = 255: weights 0, 1, 1, 254; the top byte of the result is 0.
    const uint32_t white = 0xFFFFFFFFu;
    EXPECT_EQ(rireda::BlendBilinear(white, white, white, white, 255, 255), 0x00FFFFFFu);
    EXPECT_EQ(rireda::BlendBilinear(white, 0, 0, 0, 255, 255), 0u);
    EXPECT_EQ(rireda::BlendBilinear(0, white, 0, 0, 255, 255), 0u);
    EXPECT_EQ(rireda::BlendBilinear(0, white, white, 0, 255, 255), 0x00010101u);
    EXPECT_EQ(rireda::BlendBilinear(0, 0, 0, white, 255, 255), 0x00FDFDFDu);
    // With both fractions 0 the first pixel comes back whole.
    EXPECT_EQ(rireda::BlendBilinear(0x112233, 0, 0, 0, 0, 0), 0x112233u);
    // A half step across: 255 · 128 / 256 rounds down to 0x7F in each lane that held 0xFF.
    EXPECT_EQ(rireda::BlendBilinear(0x00FF0000, 0x000000FF, 0, 0, 128, 0), 0x007F007Fu);
}

// The closed-form planner must find the spans a pixel-by-pixel walk finds.
TEST(RiredaRotation, SpanPlanMatchesThePixelWalk) {
    // A fixed seed makes every run of this test use the same cases.
    std::mt19937 random(1234);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t width = 1 + static_cast<int32_t>(random() % 40);
        const int32_t height = 1 + static_cast<int32_t>(random() % 40);
        // The first 8 trials use multiples of 45°, since 1 << 29 is an eighth of a turn. After
        // that the codes are random.
        const uint32_t code = trial < 8 ? static_cast<uint32_t>(trial) << 29 : static_cast<uint32_t>(random());
        RotationState state{};
        state.angleCode = code;
        ASSERT_EQ(rireda::PlanRotation(state, width, height), 0);
        // The walk starts row 0 where a rotation centred on the picture puts it, half a pixel
        // back. Each next row moves x by −sinStep and y by +cosStep.
        int64_t x = ((height - 1) * state.sinStep - (width - 1) * state.cosStep) / 2 - kOne / 2;
        int64_t y = -kOne / 2 - ((width - 1) * state.sinStep + (height - 1) * state.cosStep) / 2;
        for (int32_t j = 0; j < height; ++j, x -= state.sinStep, y += state.cosStep) {
            const RowSpan scanned = rireda::detail::ScanRowSpan(x, y, state.cosStep, state.sinStep, width, height);
            const RowSpan& planned = state.spans[j];
            // The comparison covers every byte of the span, including its bands and its source
            // start point.
            ASSERT_EQ(std::memcmp(&scanned, &planned, sizeof scanned), 0)
                << "code " << code << " size " << width << "x" << height << " row " << j;
            EXPECT_GE(Interior(planned, width), 0);
        }
        rireda::ReleaseRotation(state);
    }
}

TEST(RiredaRotation, AngleZeroReproducesTheWindow) {
    // A padding of 0 makes the output pitch exactly 4 · 23 bytes.
    Picture source = RandomPicture(23, 7), rotated(23, 0);
    Planned planned(rireda::AngleCode(0), 23);
    rireda::RenderRotation(planned.state, rotated.record, source.record);
    for (int32_t j = 0; j < 23; ++j) {
        const RowSpan& span = planned.state.spans[j];
        for (int32_t i = 0; i < 23; ++i) {
            // Interior pixels must be copied exactly. Edge-band pixels keep their colour but have
            // their top byte cleared.
            const bool interior = i >= span.leadFill + span.leadEdge && i < 23 - span.trailEdge - span.trailFill;
            const uint32_t expected = interior ? source.At(i, j) : source.At(i, j) & 0xFFFFFFu;
            ASSERT_EQ(rotated.At(i, j), expected) << i << "," << j;
        }
    }
    // The edge band is the outermost ring; everything inside it is bicubic.
    EXPECT_EQ(planned.state.spans[0].leadEdge, 23);
    // On row 5, 1 + 20 + 2 = 23, so this row has no fill band at either end.
    EXPECT_EQ(planned.state.spans[5].leadEdge, 1);
    EXPECT_EQ(Interior(planned.state.spans[5], 23), 20);
    EXPECT_EQ(planned.state.spans[5].trailEdge, 2);
}

TEST(RiredaRotation, QuarterTurnMapsPixelsExactly) {
    // Sides 1 and 2 have no interior at all, so the edge path alone must also map exactly.
    for (int32_t side : {1, 2, 5, 16, 31}) {
        Picture source = RandomPicture(side, 99), rotated(side);
        Planned planned(rireda::AngleCode(90), side);
        rireda::RenderRotation(planned.state, rotated.record, source.record);
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i)
                ASSERT_EQ(rotated.At(i, j) & 0xFFFFFFu, source.At(j, side - 1 - i) & 0xFFFFFFu)
                    << side << ": " << i << "," << j;
    }
}

// A source three rows high has no inner region: every row that meets the source
// is bilinear from its first pixel on, also where it has left the source again.
TEST(RiredaRotation, BorderRowIsAllEdgeAndShowsFillBeyondTheSource) {
    const int32_t width = 40, height = 3;
    Picture source(width, 3, height), rotated(width, 0, height);
    // Opaque grey everywhere, so any pixel that differs from both the grey and the fill must be a
    // blend.
    for (uint32_t& v : source.pixels) v = 0xFF808080u;
    // Colour reference: red 0x33 in the low byte, blue 0x11; the fill pixel swaps them.
    const uint32_t fill = 0x00112233u, fillPixel = 0x00332211u;
    // At 10°, each 40-pixel row climbs out of a source only 3 rows high.
    Planned planned(rireda::AngleCode(10), width, fill, height);
    rireda::RenderRotation(planned.state, rotated.record, source.record);
    int beyond = 0, blended = 0;
    // Outside x in [−1, width) or y in [−1, height), every bilinear tap falls outside the source.
    // A blend of four equal fill pixels then gives the fill pixel exactly.
    const int64_t lowX = -kOne, highX = int64_t{width} << 32, lowY = -kOne, highY = int64_t{height} << 32;
    for (int32_t j = 0; j < height; ++j) {
        const RowSpan& span = planned.state.spans[j];
        EXPECT_GT(span.leadEdge, 0);
        // No row has an interior or a trailing fill: the edge band runs from the end of the lead
        // fill to the last pixel.
        EXPECT_EQ(span.leadFill + span.leadEdge, width) << j;
        for (int32_t i = 0; i < span.leadFill; ++i) EXPECT_EQ(rotated.At(i, j), fillPixel);
        int64_t x = span.sourceX, y = span.sourceY;
        // The source coordinate is stepped from the span's start point in the same way the
        // renderer steps along the row.
        for (int32_t i = span.leadFill; i < width; ++i, x += planned.state.cosStep, y += planned.state.sinStep) {
            if (x < lowX || x >= highX || y < lowY || y >= highY) {
                EXPECT_EQ(rotated.At(i, j), fillPixel) << i << "," << j;  // four fill pixels blended
                ++beyond;
            } else if (rotated.At(i, j) != fillPixel) {
                ++blended;
            }
        }
    }
    // Both kinds of pixel must occur, or the loop would have checked nothing.
    EXPECT_GT(beyond, 0);
    EXPECT_GT(blended, 0);
}

TEST(RiredaRotation, FailedTableAllocationsAreReported) {
    for (int which = 1; which <= 2; ++which) {
        RotationState state{};
        state.angleCode = rireda::AngleCode(10);
        // Setting 1 fails the first working allocation and setting 2 fails the second. The spans
        // survive only when the second allocation fails, so the spans are allocated before the
        // weights.
        rireda::detail::FailWorkingAllocationAfter(which);
        EXPECT_EQ(rireda::PlanRotation(state, 8, 8), 1);
        // Setting 0 turns the injected failure off before anything else allocates.
        rireda::detail::FailWorkingAllocationAfter(0);
        EXPECT_EQ(state.spans != nullptr, which == 2);
        EXPECT_EQ(state.weights, nullptr);
        EXPECT_NE(state.cosStep, 0);  // the steps are stored all the same
        // Release works on a half-built state, returns 0 and clears the spans pointer.
        EXPECT_EQ(rireda::ReleaseRotation(state), 0);
        EXPECT_EQ(state.spans, nullptr);
    }
}

}  // namespace

// The renderer over hand-made maps, the selection view and the frame-level choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "support/guarded_frame.h"

namespace tetrafold {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;  // pixels nothing has written yet

using support::GuardedFrame;

// The renderer's views of a frame: memory row 0 first, rows a pitch apart.
SourceView Source(const GuardedFrame& frame) { return {frame.MemoryRow(0), frame.pitch()}; }
DestinationView Destination(GuardedFrame& frame) { return {frame.MemoryRow(0), frame.pitch()}; }

GuardedFrame RandomSource(int w, int h, int padding, unsigned seed) {
    GuardedFrame b(w, h, padding, kSentinel);
    std::mt19937 random(seed);
    for (int k = 0; k < h; ++k)
        for (int j = 0; j < w; ++j) b.Memory(j, k) = random();
    return b;
}

// One output pixel rendered from the given entries over `source`.
uint32_t RenderOne(const GuardedFrame& source, int32_t x, int32_t y, int32_t interpolation, uint32_t fill) {
    const int32_t mapX[1] = {x}, mapY[1] = {y};
    // The map is 1 x 1; the source is read through its own size, so render a frame of the
    // source's size with the same entry everywhere and take pixel 0.
    std::vector<int32_t> fullX(size_t(source.width()) * source.height(), mapX[0]);
    std::vector<int32_t> fullY(size_t(source.width()) * source.height(), mapY[0]);
    GuardedFrame out(source.width(), source.height(), 0, kSentinel);
    RenderMapped(Source(source), Destination(out), source.width(), source.height(), fullX.data(), fullY.data(),
                 interpolation, fill);
    return out.Memory(0, 0);
}

uint32_t Lerp(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 255) * wa + ((b >> shift) & 255) * wb) >> 8) << shift;
    return result;
}

TEST(RenderMapped, IdentityMapsCopyTheSource) {
    const int w = 23, h = 17;
    const Quadrilateral frame{0, 0, w - 1, 0, w - 1, h - 1, 0, h - 1};
    std::vector<int32_t> mapX(size_t(w) * h), mapY(size_t(w) * h);
    ComputeMaps(frame, frame, kProjective, true, w, h, mapX.data(), mapY.data());
    const GuardedFrame source = RandomSource(w, h, 3, 1);
    for (int32_t interpolation : {0, 1}) {
        GuardedFrame out(w, h, 5, kSentinel);
        RenderMapped(Source(source), Destination(out), w, h, mapX.data(), mapY.data(), interpolation, 0x123456);
        const uint32_t mask = interpolation == 0 ? 0xFFFFFFFF : 0x00FFFFFF;  // bilinear clears the top byte
        for (int k = 0; k < h; ++k)
            for (int j = 0; j < w; ++j)
                ASSERT_EQ(out.Memory(j, k), source.Memory(j, k) & mask) << interpolation;
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(RenderMapped, NearestNeighbourRoundingAndCoverageSwitch) {
    GuardedFrame source = RandomSource(4, 3, 0, 2);
    const uint32_t fill = 0x00A0B0C0;
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t expected;
    } const cases[] = {
        {"half pixel rounds up", (1 << 16) + (128 << 8), 0, source.Memory(2, 0)},
        {"just below half stays", (1 << 16) + (127 << 8), 1 << 16, source.Memory(1, 1)},
        {"coverage 127 keeps the source", (2 << 16) | 127, 2 << 16, source.Memory(2, 2)},
        {"coverage 128 is the fill", (2 << 16) | 128, 2 << 16, fill},
        {"-0.5 rounds up to column 0", -(128 << 8), 0, source.Memory(0, 0)},
        {"-0.51 rounds to column -1", -(129 << 8), 0, fill},
        {"beyond the last row", 0, (2 << 16) + (128 << 8), fill},
        {"marker", kNoInputPoint, kNoInputPoint, fill},
        {"outside entry", kOutsideEntry, 0, fill},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderOne(source, c.x, c.y, 0, fill), c.expected) << c.name;
}

TEST(RenderMapped, BilinearBordersMarkerAndCoverage) {
    GuardedFrame source = RandomSource(5, 4, 0, 3);
    const uint32_t fill = 0x00336699;
    const uint32_t column0 = source.Memory(0, 1) & 0xFFFFFF;
    const uint32_t last = source.Memory(4, 3) & 0xFFFFFF;
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t expected;
    } const cases[] = {
        // ix = -1, fx = 192: a quarter of the fill colour, three quarters of column 0.
        {"-0.25 pixel", -16384, 1 << 16, Lerp(fill, 64, column0, 192)},
        // Exactly on the last column and row: the outside neighbours have weight 0.
        {"right and top edge", 4 << 16, 3 << 16, last},
        {"marker", kNoInputPoint, kNoInputPoint, fill},
        {"outside entry", kOutsideEntry, kOutsideEntry, fill},
        {"coverage 255 keeps 1/256", (4 << 16) | 255, 3 << 16, Lerp(last, 1, fill, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderOne(source, c.x, c.y, 1, fill), c.expected) << c.name;
}

TEST(RenderMapped, BlackUnderWhiteFillAtFullCoverageGives254) {
    GuardedFrame black(2, 2, 0, kSentinel);
    black.Fill(0xFF000000);
    EXPECT_EQ(RenderOne(black, 255, 0, 1, 0xFFFFFF), 0xFEFEFEu);
    EXPECT_EQ(RenderOne(black, 255, 0, 0, 0xFFFFFF), 0xFFFFFFu);  // nearest: a hard switch
}

TEST(RenderMapped, BilinearWeightsBetweenFourPixels) {
    GuardedFrame source = RandomSource(3, 3, 0, 4);
    // x = 0.75, y = 1.5: fx = 192, fy = 128; w11 = 96, w10 = 96, w01 = 32, w00 = 32.
    const uint32_t p00 = source.Memory(0, 1), p10 = source.Memory(1, 1);
    const uint32_t p01 = source.Memory(0, 2), p11 = source.Memory(1, 2);
    uint32_t expected = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255) * 32 + ((p10 >> shift) & 255) * 96 +
                             ((p01 >> shift) & 255) * 32 + ((p11 >> shift) & 255) * 96;
        expected |= (sum >> 8) << shift;
    }
    EXPECT_EQ(RenderOne(source, 192 << 8, (1 << 16) + (128 << 8), 1, 0), expected);
}

TEST(RenderSelection, CornersOnOnePointClearOnlyTheTopByte) {
    const GuardedFrame source = RandomSource(9, 7, 2, 5);
    GuardedFrame out(9, 7, 1, kSentinel);
    RenderSelection(Source(source), Destination(out), 9, 7, Quadrilateral{4, 3, 4, 3, 4, 3, 4, 3});
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 9; ++j) ASSERT_EQ(out.Memory(j, k), source.Memory(j, k) & 0xFFFFFF);
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(RenderSelection, LinesAreRedAndFadeWithinOnePixel) {
    GuardedFrame source(20, 20, 0, kSentinel);
    source.Fill(0xFF4080C0);
    GuardedFrame out(20, 20, 0, kSentinel);
    // Rectangle 3..15 x 4..14 (picture), and a slanted top edge elsewhere is not needed.
    RenderSelection(Source(source), Destination(out), 20, 20, Quadrilateral{3, 4, 15, 4, 15, 14, 3, 14});
    EXPECT_EQ(out.At(8, 4), 0xFF0000u);  // on AB
    EXPECT_EQ(out.At(3, 9), 0xFF0000u);  // on DA
    EXPECT_EQ(out.At(8, 9), 0x4080C0u);  // far from every line
    EXPECT_EQ(out.At(8, 2), 0x4080C0u);  // two rows above AB: factor limited to 1
    EXPECT_EQ(out.At(1, 0), 0x4080C0u);  // lines are infinite, but this is 2 away from both
    EXPECT_EQ(out.At(3, 0), 0xFF0000u);  // on the extension of DA beyond the corner
}

TEST(RenderSelection, SlantedLineFadesByDistance) {
    GuardedFrame source(10, 10, 0, kSentinel);
    source.Fill(0x00204060);
    GuardedFrame out(10, 10, 0, kSentinel);
    // Edge AB from (0, 0) to (6, 8) is 10 long; picture pixel (3, 3) is 0.6 from it; the
    // other three edges are more than a pixel away.
    RenderSelection(Source(source), Destination(out), 10, 10, Quadrilateral{0, 0, 6, 8, 9, 9, -20, 9});
    const double k = 0.6;
    const uint32_t red = uint32_t(0x20 * k + (1 - k) * 255), green = uint32_t(0x40 * k), blue = uint32_t(0x60 * k);
    EXPECT_EQ(out.At(3, 3), (red << 16) | (green << 8) | blue);
}

// RenderFrame: the frame-level decisions of Run.
struct FrameFixture : ::testing::Test {
    static constexpr int w = 12, h = 9;
    TetrafoldSettings s{};
    GuardedFrame source = RandomSource(w, h, 1, 6);
    GuardedFrame out{w, h, 2, kSentinel};
    void SetUp() override {
        s.xB1 = s.xC1 = s.xB2 = s.xC2 = w - 1;
        s.yD1 = s.yC1 = s.yD2 = s.yC2 = h - 1;
        s.forceCropping = 1;
        s.interpolation = kNearest;
        s.transform = kProjective;
    }
    void TearDown() override { ReleaseMaps(s); }
    void Render() { RenderFrame(s, Source(source), Destination(out), w, h); }
    bool IsCopy() {
        for (int k = 0; k < h; ++k)
            for (int j = 0; j < w; ++j)
                if (out.Memory(j, k) != source.Memory(j, k)) return false;
        return out.GuardsIntact();
    }
};

TEST_F(FrameFixture, BuildsMissingOrStaleMapsFirst) {
    Render();  // no Start: no maps yet
    EXPECT_TRUE(MapsBuiltFor(s, w, h));
    EXPECT_TRUE(IsCopy());
    ASSERT_TRUE(BuildMaps(s, 3, 2));  // built for another frame size
    Render();
    EXPECT_TRUE(MapsBuiltFor(s, w, h));
    EXPECT_TRUE(IsCopy());
}

TEST_F(FrameFixture, UnknownModesCopyTheSource) {
    const int32_t modes[][2] = {{2, kProjective}, {-1, kProjective}, {kBilinear, 3}, {kNearest, -5}};
    for (const auto& m : modes) {
        s.interpolation = m[0];
        s.transform = m[1];
        s.xA1 = 5;  // a real mapping would move pixels
        out.Fill(kSentinel);
        Render();
        EXPECT_TRUE(IsCopy()) << m[0] << " " << m[1];
    }
}

TEST_F(FrameFixture, FailedMapAllocationCopiesTheSource) {
    s.xA1 = 5;
    SetMapAllocatorForTesting([](size_t) -> void* { return nullptr; });
    Render();
    SetMapAllocatorForTesting(nullptr);
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_TRUE(IsCopy());
}

TEST_F(FrameFixture, SelectionViewNeedsNoMaps) {
    s.showSelection = 1;
    Render();
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_EQ(out.Memory(5, 0), 0xFF0000u);  // bottom edge D1 C1 runs along memory row 0
    EXPECT_EQ(out.Memory(5, 4), source.Memory(5, 4) & 0xFFFFFF);
}

}  // namespace
}  // namespace tetrafold

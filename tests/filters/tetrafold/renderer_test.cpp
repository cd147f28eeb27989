// The renderer over hand-made maps, the selection view and the frame-level choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tetrafold/tetrafold_settings.h"

namespace tetrafold {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEF;

// A bitmap with `padding` extra pixels per memory row, filled with a sentinel so stray
// writes into the padding show up.
struct Bitmap {
    int width, height, stride;
    std::vector<uint32_t> pixels;
    Bitmap(int w, int h, int padding = 0)
        : width(w), height(h), stride(w + padding), pixels(size_t(w + padding) * h, kSentinel) {}
    uint32_t& At(int column, int memoryRow) { return pixels[size_t(memoryRow) * stride + column]; }
    SourceView Source() const { return {pixels.data(), ptrdiff_t(stride) * 4}; }
    DestinationView Destination() { return {pixels.data(), ptrdiff_t(stride) * 4}; }
    bool PaddingIntact() const {
        for (int k = 0; k < height; ++k)
            for (int j = width; j < stride; ++j)
                if (pixels[size_t(k) * stride + j] != kSentinel) return false;
        return true;
    }
};

Bitmap RandomSource(int w, int h, int padding, unsigned seed) {
    Bitmap b(w, h, padding);
    std::mt19937 random(seed);
    for (int k = 0; k < h; ++k)
        for (int j = 0; j < w; ++j) b.At(j, k) = random();
    return b;
}

// One output pixel rendered from the given entries over `source`.
uint32_t RenderOne(const Bitmap& source, int32_t x, int32_t y, int32_t interpolation, uint32_t fill) {
    const int32_t mapX[1] = {x}, mapY[1] = {y};
    // The map is 1 x 1; the source is read through its own size, so render a frame of the
    // source's size with the same entry everywhere and take pixel 0.
    std::vector<int32_t> fullX(size_t(source.width) * source.height, mapX[0]);
    std::vector<int32_t> fullY(size_t(source.width) * source.height, mapY[0]);
    Bitmap out(source.width, source.height);
    RenderMapped(source.Source(), out.Destination(), source.width, source.height, fullX.data(), fullY.data(),
                 interpolation, fill);
    return out.At(0, 0);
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
    const Bitmap source = RandomSource(w, h, 3, 1);
    for (int32_t interpolation : {0, 1}) {
        Bitmap out(w, h, 5);
        RenderMapped(source.Source(), out.Destination(), w, h, mapX.data(), mapY.data(), interpolation, 0x123456);
        const uint32_t mask = interpolation == 0 ? 0xFFFFFFFF : 0x00FFFFFF;  // bilinear clears the top byte
        for (int k = 0; k < h; ++k)
            for (int j = 0; j < w; ++j)
                ASSERT_EQ(out.At(j, k), const_cast<Bitmap&>(source).At(j, k) & mask) << interpolation;
        EXPECT_TRUE(out.PaddingIntact());
    }
}

TEST(RenderMapped, NearestNeighbourRoundingAndCoverageSwitch) {
    Bitmap source = RandomSource(4, 3, 0, 2);
    const uint32_t fill = 0x00A0B0C0;
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t expected;
    } const cases[] = {
        {"half pixel rounds up", (1 << 16) + (128 << 8), 0, source.At(2, 0)},
        {"just below half stays", (1 << 16) + (127 << 8), 1 << 16, source.At(1, 1)},
        {"coverage 127 keeps the source", (2 << 16) | 127, 2 << 16, source.At(2, 2)},
        {"coverage 128 is the fill", (2 << 16) | 128, 2 << 16, fill},
        {"-0.5 rounds up to column 0", -(128 << 8), 0, source.At(0, 0)},
        {"-0.51 rounds to column -1", -(129 << 8), 0, fill},
        {"beyond the last row", 0, (2 << 16) + (128 << 8), fill},
        {"marker", kNoInputPoint, kNoInputPoint, fill},
        {"outside entry", kOutsideEntry, 0, fill},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderOne(source, c.x, c.y, 0, fill), c.expected) << c.name;
}

TEST(RenderMapped, BilinearBordersMarkerAndCoverage) {
    Bitmap source = RandomSource(5, 4, 0, 3);
    const uint32_t fill = 0x00336699;
    const uint32_t column0 = source.At(0, 1) & 0xFFFFFF;
    const uint32_t last = source.At(4, 3) & 0xFFFFFF;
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
    Bitmap black(2, 2);
    for (uint32_t& p : black.pixels) p = 0xFF000000;
    EXPECT_EQ(RenderOne(black, 255, 0, 1, 0xFFFFFF), 0xFEFEFEu);
    EXPECT_EQ(RenderOne(black, 255, 0, 0, 0xFFFFFF), 0xFFFFFFu);  // nearest: a hard switch
}

TEST(RenderMapped, BilinearWeightsBetweenFourPixels) {
    Bitmap source = RandomSource(3, 3, 0, 4);
    // x = 0.75, y = 1.5: fx = 192, fy = 128; w11 = 96, w10 = 96, w01 = 32, w00 = 32.
    const uint32_t p00 = source.At(0, 1), p10 = source.At(1, 1), p01 = source.At(0, 2), p11 = source.At(1, 2);
    uint32_t expected = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255) * 32 + ((p10 >> shift) & 255) * 96 +
                             ((p01 >> shift) & 255) * 32 + ((p11 >> shift) & 255) * 96;
        expected |= (sum >> 8) << shift;
    }
    EXPECT_EQ(RenderOne(source, 192 << 8, (1 << 16) + (128 << 8), 1, 0), expected);
}

TEST(RenderSelection, CornersOnOnePointClearOnlyTheTopByte) {
    const Bitmap source = RandomSource(9, 7, 2, 5);
    Bitmap out(9, 7, 1);
    RenderSelection(source.Source(), out.Destination(), 9, 7, Quadrilateral{4, 3, 4, 3, 4, 3, 4, 3});
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 9; ++j) ASSERT_EQ(out.At(j, k), const_cast<Bitmap&>(source).At(j, k) & 0xFFFFFF);
    EXPECT_TRUE(out.PaddingIntact());
}

TEST(RenderSelection, LinesAreRedAndFadeWithinOnePixel) {
    Bitmap source(20, 20);
    for (uint32_t& p : source.pixels) p = 0xFF4080C0;
    Bitmap out(20, 20);
    // Rectangle 3..15 x 4..14 (picture), and a slanted top edge elsewhere is not needed.
    RenderSelection(source.Source(), out.Destination(), 20, 20, Quadrilateral{3, 4, 15, 4, 15, 14, 3, 14});
    auto at = [&](int x, int y) { return out.At(x, 19 - y); };
    EXPECT_EQ(at(8, 4), 0xFF0000u);     // on AB
    EXPECT_EQ(at(3, 9), 0xFF0000u);     // on DA
    EXPECT_EQ(at(8, 9), 0x4080C0u);     // far from every line
    EXPECT_EQ(at(8, 2), 0x4080C0u);     // two rows above AB: factor limited to 1
    EXPECT_EQ(at(1, 0), 0x4080C0u);     // lines are infinite, but this is 2 away from both
    EXPECT_EQ(at(3, 0), 0xFF0000u);     // on the extension of DA beyond the corner
}

TEST(RenderSelection, SlantedLineFadesByDistance) {
    Bitmap source(10, 10);
    for (uint32_t& p : source.pixels) p = 0x00204060;
    Bitmap out(10, 10);
    // Edge AB from (0, 0) to (6, 8) is 10 long; picture pixel (3, 3) is 0.6 from it; the
    // other three edges are more than a pixel away.
    RenderSelection(source.Source(), out.Destination(), 10, 10, Quadrilateral{0, 0, 6, 8, 9, 9, -20, 9});
    const double k = 0.6;
    const uint32_t red = uint32_t(0x20 * k + (1 - k) * 255), green = uint32_t(0x40 * k), blue = uint32_t(0x60 * k);
    EXPECT_EQ(out.At(3, 9 - 3), (red << 16) | (green << 8) | blue);
}

// RenderFrame: the frame-level decisions of Run.
struct FrameFixture : ::testing::Test {
    static constexpr int w = 12, h = 9;
    TetrafoldSettings s{};
    Bitmap source = RandomSource(w, h, 1, 6);
    Bitmap out{w, h, 2};
    void SetUp() override {
        s.xB1 = s.xC1 = s.xB2 = s.xC2 = w - 1;
        s.yD1 = s.yC1 = s.yD2 = s.yC2 = h - 1;
        s.forceCropping = 1;
        s.interpolation = kNearest;
        s.transform = kProjective;
    }
    void TearDown() override { ReleaseMaps(s); }
    void Render() { RenderFrame(s, source.Source(), out.Destination(), w, h); }
    bool IsCopy() {
        for (int k = 0; k < h; ++k)
            for (int j = 0; j < w; ++j)
                if (out.At(j, k) != source.At(j, k)) return false;
        return out.PaddingIntact();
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
        std::fill(out.pixels.begin(), out.pixels.end(), kSentinel);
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
    EXPECT_EQ(out.At(5, 0), 0xFF0000u);  // bottom edge D1 C1 runs along memory row 0
    EXPECT_EQ(out.At(5, 4), source.At(5, 4) & 0xFFFFFF);
}

}  // namespace
}  // namespace tetrafold

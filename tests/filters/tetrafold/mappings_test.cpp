// Coordinate maps of the three mappings and the cropping pass, without a host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/tetrafold_settings.h"

namespace tetrafold {
namespace {

struct Maps {
    int width, height;
    std::vector<int32_t> x, y;
    int32_t X(int column, int pictureRow) const { return x[Index(column, pictureRow)]; }
    int32_t Y(int column, int pictureRow) const { return y[Index(column, pictureRow)]; }
    size_t Index(int column, int pictureRow) const {
        return static_cast<size_t>(height - 1 - pictureRow) * width + column;
    }
};

Maps Compute(const Quadrilateral& in, const Quadrilateral& out, int32_t transform, bool crop, int width,
             int height) {
    Maps maps{width, height, std::vector<int32_t>(size_t(width) * height, 0x5A5A5A5A),
              std::vector<int32_t>(size_t(width) * height, 0x5A5A5A5A)};
    ComputeMaps(in, out, transform, crop, width, height, maps.x.data(), maps.y.data());
    return maps;
}

Quadrilateral WholeFrame(int width, int height) {
    return {0, 0, width - 1, 0, width - 1, height - 1, 0, height - 1};
}

TEST(EncodeCoordinate, RoundsToOneTwoFiftySixthTowardZero) {
    struct Case {
        double v;
        int32_t entry;
    } const cases[] = {
        {0.0, 0},
        {1.0, 65536},
        {-0.3, -19456},             // -76.8 + 0.5 truncates to -76
        {2.5 / 256.0, 3 << 8},      // 3.0 exactly
        {-2.5 / 256.0, -2 << 8},    // -2.0 truncates to -2
        {1919.999, 1920 << 16},
        {-1.0, -255 << 8},          // -255.5 truncates to -255: 1/256 short of -1
        {32767.5, static_cast<int32_t>(0x7FFF8000)},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeCoordinate(c.v), c.entry) << c.v;
}

TEST(EncodeCoordinate, OutOfRangeLandsOutsideInsteadOfWrapping) {
    const double values[] = {32768.0, 65536.5, -32769.0, -99999.0 * 1919, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) EXPECT_EQ(EncodeCoordinate(v), kOutsideEntry) << v;
    EXPECT_EQ(kOutsideEntry >> 16, -32768);
}

class DefaultCorners : public ::testing::TestWithParam<int32_t> {};

TEST_P(DefaultCorners, EveryPixelMapsToItselfWithoutCoverage) {
    const int width = 720, height = 576;
    const Quadrilateral frame = WholeFrame(width, height);
    const Maps maps = Compute(frame, frame, GetParam(), true, width, height);
    int mismatches = 0;
    for (int k = 0; k < height; ++k)
        for (int j = 0; j < width; ++j) {
            const size_t i = size_t(k) * width + j;
            if (maps.x[i] != j * 65536 || maps.y[i] != k * 65536) {
                if (++mismatches < 5)
                    ADD_FAILURE() << "pixel " << j << "," << k << ": " << maps.x[i] << " " << maps.y[i];
            }
        }
    EXPECT_EQ(mismatches, 0);
}

std::string TransformName(const ::testing::TestParamInfo<int32_t>& info) {
    static const char* const names[] = {"Biquadratic", "Projective", "Strange"};
    return info.param >= 0 && info.param <= 2 ? names[info.param] : "Unknown";
}

// 7 is no transform: the maps still get defined (identity) entries.
INSTANTIATE_TEST_SUITE_P(Transforms, DefaultCorners, ::testing::Values(kBiquadratic, kProjective, kStrange, 7),
                         TransformName);

// Equal input and output quadrilaterals: projective maps every pixel to itself
// everywhere, biquadratic at least inside the quadrilateral (one root there is in 0..1).
struct ShapeCase {
    const char* name;
    Quadrilateral quad;
};
const ShapeCase kConvexShapes[] = {
    {"Trapezoid", {10, 5, 30, 5, 38, 33, 2, 33}},          // AB parallel to DC: linear branch
    {"Kite", {20, 2, 37, 15, 20, 36, 3, 12}},
    {"General", {4, 7, 33, 2, 36, 30, 9, 35}},
    {"Parallelogram", {12, 4, 38, 4, 28, 30, 2, 30}},
    {"Tilted", {1, 10, 25, 1, 39, 28, 12, 37}},
};

class EqualQuadrilaterals : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EqualQuadrilaterals, ProjectiveIsIdentityEverywhere) {
    const Quadrilateral q = GetParam().quad;
    const Maps maps = Compute(q, q, kProjective, false, 40, 40);
    for (int k = 0; k < 40; ++k)
        for (int j = 0; j < 40; ++j) {
            const size_t i = size_t(k) * 40 + j;
            ASSERT_EQ(maps.x[i], j * 65536) << j << "," << k;
            ASSERT_EQ(maps.y[i], k * 65536) << j << "," << k;
        }
}

bool Inside(const Quadrilateral& q, int column, int pictureRow) {
    const int xs[4] = {q.xA, q.xB, q.xC, q.xD}, ys[4] = {q.yA, q.yB, q.yC, q.yD};
    bool positive = false, negative = false;
    for (int e = 0; e < 4; ++e) {
        const int t = (e + 1) % 4;
        const long cross = long(column - xs[e]) * (ys[t] - ys[e]) - long(pictureRow - ys[e]) * (xs[t] - xs[e]);
        positive |= cross > 0;
        negative |= cross < 0;
    }
    return !(positive && negative);
}

TEST_P(EqualQuadrilaterals, BiquadraticIsIdentityInside) {
    const Quadrilateral q = GetParam().quad;
    const Maps maps = Compute(q, q, kBiquadratic, false, 40, 40);
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            if (!Inside(q, x, y)) continue;
            ++inside;
            ASSERT_EQ(maps.X(x, y), x * 65536) << x << "," << y;
            ASSERT_EQ(maps.Y(x, y), (39 - y) * 65536) << x << "," << y;
        }
    EXPECT_GT(inside, 300);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EqualQuadrilaterals, ::testing::ValuesIn(kConvexShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectiveMapping, MapsOutputCornersToInputCorners) {
    const Quadrilateral in{3, 2, 50, 6, 44, 38, 8, 30};
    const Quadrilateral out{10, 9, 40, 1, 58, 45, 0, 39};
    const Maps maps = Compute(in, out, kProjective, false, 60, 50);
    const int outX[4] = {out.xA, out.xB, out.xC, out.xD}, outY[4] = {out.yA, out.yB, out.yC, out.yD};
    const int inX[4] = {in.xA, in.xB, in.xC, in.xD}, inY[4] = {in.yA, in.yB, in.yC, in.yD};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(maps.X(outX[c], outY[c]), inX[c] * 65536) << "corner " << c;
        EXPECT_EQ(maps.Y(outX[c], outY[c]), (49 - inY[c]) * 65536) << "corner " << c;
    }
}

TEST(ProjectiveMapping, InputCornersOnOnePointMarkEveryPixel) {
    const Quadrilateral point{5, 5, 5, 5, 5, 5, 5, 5};
    const Maps maps = Compute(point, WholeFrame(12, 9), kProjective, true, 12, 9);
    for (size_t i = 0; i < maps.x.size(); ++i) {
        ASSERT_EQ(maps.x[i] & ~0xFF, kNoInputPoint & ~0xFF) << i;  // coverage may be or-ed in outside
        ASSERT_EQ(maps.y[i], kNoInputPoint) << i;
    }
    // Inside the output quadrilateral (here everywhere) the raw marker stays untouched.
    EXPECT_EQ(maps.x[0], kNoInputPoint);
}

TEST(ProjectiveMapping, VanishingLineGetsOutsideEntriesNotWrappedOnes) {
    // Trapezoid whose extended side edges meet at picture point (4, 0): the whole top
    // row lies on the line where the output-side value is zero (parameters -99999).
    const Quadrilateral out{2, 4, 6, 4, 8, 8, 0, 8};
    const Maps maps = Compute(WholeFrame(10, 10), out, kProjective, false, 10, 10);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(maps.X(x, 0), kOutsideEntry) << x;
        EXPECT_EQ(maps.Y(x, 0), kOutsideEntry) << x;
    }
    EXPECT_EQ(maps.X(2, 4), 0);
    EXPECT_EQ(maps.Y(8, 8), 0);
}

TEST(StrangeMapping, MapsOutputCornersToInputCorners) {
    const Quadrilateral in{3, 2, 50, 6, 44, 38, 8, 30};
    const Quadrilateral out{10, 9, 40, 1, 58, 45, 0, 39};
    const Maps maps = Compute(in, out, kStrange, false, 60, 50);
    const int outX[4] = {out.xA, out.xB, out.xC, out.xD}, outY[4] = {out.yA, out.yB, out.yC, out.yD};
    const int inX[4] = {in.xA, in.xB, in.xC, in.xD}, inY[4] = {in.yA, in.yB, in.yC, in.yD};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(maps.X(outX[c], outY[c]), inX[c] * 65536) << "corner " << c;
        EXPECT_EQ(maps.Y(outX[c], outY[c]), (49 - inY[c]) * 65536) << "corner " << c;
    }
}

TEST(StrangeMapping, ZeroDenominatorGivesParameterZero) {
    // All output corners on one point: both denominators are zero, so u = v = 0 and every
    // pixel shows input corner D.
    const Quadrilateral point{4, 4, 4, 4, 4, 4, 4, 4};
    const Quadrilateral in{1, 1, 8, 1, 8, 6, 2, 7};
    const Maps maps = Compute(in, point, kStrange, false, 10, 8);
    for (size_t i = 0; i < maps.x.size(); ++i) {
        ASSERT_EQ(maps.x[i], 2 * 65536);
        ASSERT_EQ(maps.y[i], 0);  // row 7 from the top is memory row 0
    }
}

TEST(BiquadraticMapping, DegenerateOutputGivesOutsidePoints) {
    struct Case {
        const char* name;
        Quadrilateral out;
    } const cases[] = {
        {"all corners on one point (a = 0, b = 0)", {4, 4, 4, 4, 4, 4, 4, 4}},
        {"collapsed left side (u = 0, both v denominators 0)", {0, 5, 9, 0, 9, 9, 0, 5}},
    };
    for (const Case& c : cases) {
        const Maps maps = Compute(WholeFrame(10, 10), c.out, kBiquadratic, false, 10, 10);
        for (size_t i = 0; i < maps.x.size(); ++i) {
            ASSERT_EQ(maps.x[i], kOutsideEntry) << c.name << " pixel " << i;
            ASSERT_EQ(maps.y[i], kOutsideEntry) << c.name << " pixel " << i;
        }
    }
}

TEST(Cropping, CoverageOfPixelsAroundARectangle) {
    const Quadrilateral rect{2, 2, 7, 2, 7, 7, 2, 7};
    const Maps maps = Compute(rect, rect, kProjective, true, 10, 10);
    struct Case {
        int x, y, coverage;
    } const cases[] = {
        {4, 4, 0}, {2, 2, 0}, {7, 4, 0}, {4, 7, 0},  // inside and on the edges
        {4, 1, 255},                                 // one row above AB
        {0, 0, 255}, {1, 5, 255}, {9, 9, 255},       // beyond the x extent of every edge
    };
    for (const Case& c : cases) EXPECT_EQ(maps.X(c.x, c.y) & 255, c.coverage) << c.x << "," << c.y;
}

TEST(Cropping, HalfCoverageNextToASlantedEdge) {
    // Edge DA from (0, 8) to (6, 0) is 10 long; picture pixel (3, 3) lies 0.6 from its
    // line on the outside and within its column range; the other edges are far.
    const Quadrilateral out{6, 0, 19, 0, 19, 8, 0, 8};
    const Maps maps = Compute(WholeFrame(20, 10), out, kProjective, true, 20, 10);
    EXPECT_EQ(maps.X(3, 3) & 255, 153);  // trunc(0.6 * 255)
    EXPECT_EQ(maps.X(3, 4) & 255, 0);    // on the edge
}

TEST(Cropping, ZeroLengthEdgeHasFactorOne) {
    // A and B coincide at (5, 10); pixel (5, 0) is in that edge's column range, far from
    // the other edges.
    const Quadrilateral out{5, 10, 5, 10, 8, 16, 2, 16};
    const Maps maps = Compute(WholeFrame(11, 20), out, kProjective, true, 11, 20);
    EXPECT_EQ(maps.X(5, 0) & 255, 255);
    EXPECT_EQ(maps.X(5, 13) & 255, 0);
}

TEST(Cropping, OffLeavesCoverageZero) {
    const Quadrilateral rect{2, 2, 7, 2, 7, 7, 2, 7};
    const Maps maps = Compute(rect, rect, kStrange, false, 10, 10);
    for (int32_t entry : maps.x) ASSERT_EQ(entry & 255, 0);
}

// The same corners give the same map bits in the 64-bit and the 32-bit build: the
// hashes below were taken from one build and must hold in the other.
TEST(ComputeMaps, SameBitsInEveryBuild) {
    const Quadrilateral in{7, 3, 90, 11, 83, 57, 2, 49};
    const Quadrilateral out{12, 8, 79, 1, 95, 60, 0, 43};
    const uint64_t expected[3] = {0xb87a5afd532b7858ull, 0xc8886eafe3e526e7ull, 0x173dd506443c6e37ull};
    for (int32_t transform = 0; transform < 3; ++transform) {
        const Maps maps = Compute(in, out, transform, true, 97, 61);
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over both maps
        for (const std::vector<int32_t>* map : {&maps.x, &maps.y})
            for (int32_t entry : *map)
                for (int byte = 0; byte < 4; ++byte) {
                    hash ^= (static_cast<uint32_t>(entry) >> (8 * byte)) & 255u;
                    hash *= 1099511628211ull;
                }
        EXPECT_EQ(hash, expected[transform]) << "transform " << transform << ": 0x" << std::hex << hash;
    }
}

TEST(BuildMaps, ReplacesMapsAndRecordsTheirSize) {
    TetrafoldSettings s{};
    s.xB1 = s.xC1 = s.xB2 = s.xC2 = 7;
    s.yD1 = s.yC1 = s.yD2 = s.yC2 = 5;
    s.transform = kProjective;
    s.forceCropping = 1;
    ASSERT_TRUE(BuildMaps(s, 8, 6));
    EXPECT_TRUE(MapsBuiltFor(s, 8, 6));
    EXPECT_FALSE(MapsBuiltFor(s, 6, 8));
    EXPECT_EQ(s.mapX[8 * 6 - 1], 7 * 65536);
    EXPECT_EQ(s.mapY[8 * 6 - 1], 5 * 65536);
    ASSERT_TRUE(BuildMaps(s, 3, 2));  // the old pair is released, not leaked (checked under ASan)
    EXPECT_TRUE(MapsBuiltFor(s, 3, 2));
    ASSERT_TRUE(BuildMaps(s, 0, 4));  // empty frame: maps without entries
    EXPECT_TRUE(MapsBuiltFor(s, 0, 4));
    ReleaseMaps(s);
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_EQ(s.mapY, nullptr);
    ReleaseMaps(s);  // nothing left to release twice
}

TEST(BuildMaps, FailedAllocationLeavesNoMaps) {
    TetrafoldSettings s{};
    s.transform = kProjective;
    ASSERT_TRUE(BuildMaps(s, 4, 4));
    EXPECT_FALSE(BuildMaps(s, INT32_MAX, INT32_MAX));  // more bytes than an address space
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_EQ(s.mapY, nullptr);
    static int calls;
    calls = 0;
    SetMapAllocatorForTesting([](size_t bytes) -> void* { return ++calls == 2 ? nullptr : std::malloc(bytes); });
    EXPECT_FALSE(BuildMaps(s, 4, 4));  // the second map fails: the first is freed again
    SetMapAllocatorForTesting(nullptr);
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_EQ(s.mapY, nullptr);
    EXPECT_FALSE(MapsBuiltFor(s, 4, 4));
}

}  // namespace
}  // namespace tetrafold

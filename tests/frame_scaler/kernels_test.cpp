#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "frame_scaler/kernels.h"

namespace frame_scaler {
namespace {

std::vector<int32_t> Entry(const int32_t* table, int32_t taps, int phase) {
    const int16_t* words = reinterpret_cast<const int16_t*>(table) + 2 * taps * phase;
    std::vector<int32_t> values;
    for (int j = 0; j < taps; ++j) values.push_back(PackedCoefficient(words, j));
    return values;
}

std::vector<int32_t> CubicEntry(const CubicTable& table, int phase) {
    return {table.plain[phase][0], table.plain[phase][1], table.plain[phase][2], table.plain[phase][3]};
}

TEST(CubicWeights, StatedEntries) {
    const CubicTable& sharp = CubicTable075();
    EXPECT_EQ(CubicEntry(sharp, 0), (std::vector<int32_t>{0, 16384, 0, 0}));
    EXPECT_EQ(CubicEntry(sharp, 64), (std::vector<int32_t>{-1727, 14400, 4288, -575}));
    EXPECT_EQ(CubicEntry(sharp, 128), (std::vector<int32_t>{-1535, 9728, 9728, -1535}));
    EXPECT_EQ(CubicEntry(sharp, 192), (std::vector<int32_t>{-575, 4288, 14400, -1727}));
    EXPECT_EQ(CubicEntry(CubicTable060(), 128), (std::vector<int32_t>{-1228, 9421, 9421, -1228}));
}

TEST(CubicWeights, SumsStayWithinThreeAndPackedMatchesPlain) {
    for (const CubicTable* table : {&CubicTable075(), &CubicTable060()}) {
        for (int phase = 0; phase < kPhaseCount; ++phase) {
            const int32_t* c = table->plain[phase];
            const int32_t sum = c[0] + c[1] + c[2] + c[3];
            EXPECT_GE(sum, 16384);
            EXPECT_LE(sum, 16387);
            const int16_t* p = table->packed[phase];
            const int16_t expected[8] = {int16_t(c[0]), int16_t(c[1]), int16_t(c[0]), int16_t(c[1]),
                                         int16_t(c[2]), int16_t(c[3]), int16_t(c[2]), int16_t(c[3])};
            EXPECT_EQ(0, std::memcmp(p, expected, sizeof expected)) << "phase " << phase;
        }
    }
}

TEST(CubicWeights, BuilderFillsBothLayoutsLikeTheSharedTable) {
    int32_t plain[256][4];
    int16_t packed[256][8];
    BuildCubicWeights(plain, -0.75, false);
    BuildCubicWeights(packed, -0.75, true);
    EXPECT_EQ(0, std::memcmp(plain, CubicTable075().plain, sizeof plain));
    EXPECT_EQ(0, std::memcmp(packed, CubicTable075().packed, sizeof packed));
}

TEST(CubicWeights, ConcurrentFirstUseSeesOneCompleteTable) {
    // The A = -0.60 table is not touched by any other test of this program before this one
    // when run alone; either way both threads must read a complete table.
    const CubicTable* seen[2] = {nullptr, nullptr};
    int32_t firstEntries[2] = {0, 0};
    std::thread one([&] { seen[0] = &CubicTable060(); firstEntries[0] = seen[0]->plain[0][1]; });
    std::thread two([&] { seen[1] = &CubicTable060(); firstEntries[1] = seen[1]->plain[0][1]; });
    one.join();
    two.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(firstEntries[0], 16384);
    EXPECT_EQ(firstEntries[1], 16384);
    int16_t packed[256][8];
    BuildCubicWeights(packed, -0.60, true);
    EXPECT_EQ(0, std::memcmp(packed, seen[0]->packed, sizeof packed));
}

TEST(PreciseTables, StatedTapCountsAndEntries) {
    int32_t taps = 0;
    CoefficientTable bilinear = BuildPreciseBilinearTable(320, 640, taps);
    ASSERT_TRUE(bilinear);
    EXPECT_EQ(taps, 4);
    EXPECT_EQ(Entry(bilinear.get(), taps, 0), (std::vector<int32_t>{4096, 8192, 4096, 0}));
    EXPECT_EQ(Entry(bilinear.get(), taps, 128), (std::vector<int32_t>{2048, 6144, 6144, 2048}));

    EXPECT_TRUE(BuildPreciseBilinearTable(160, 320, taps));
    EXPECT_EQ(taps, 4);
    EXPECT_TRUE(BuildPreciseBicubicTable(160, 320, -0.75, taps));
    EXPECT_EQ(taps, 8);
    EXPECT_TRUE(BuildLanczos3Table(160, 320, taps));
    EXPECT_EQ(taps, 12);
}

TEST(PreciseTables, StretchJustAboveThreeGivesEightBilinearTapsWithEmptyOuterOnes) {
    int32_t taps = 0;
    CoefficientTable table = BuildPreciseBilinearTable(91, 273, taps);
    ASSERT_TRUE(table);
    EXPECT_EQ(taps, 8);
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const std::vector<int32_t> entry = Entry(table.get(), taps, phase);
        EXPECT_EQ(entry.front(), 0) << "phase " << phase;
        EXPECT_EQ(entry.back(), 0) << "phase " << phase;
    }
}

TEST(PreciseTables, Lanczos3AtScaleOneAndEnlarging) {
    int32_t taps = 0;
    CoefficientTable same = BuildLanczos3Table(640, 640, taps);
    ASSERT_TRUE(same);
    EXPECT_EQ(taps, 6);
    EXPECT_EQ(Entry(same.get(), taps, 0), (std::vector<int32_t>{0, 0, 16384, 0, 0, 0}));
    EXPECT_EQ(Entry(same.get(), taps, 128), (std::vector<int32_t>{400, -2224, 10016, 10016, -2224, 400}));
    // The raw entry (398, -2212, 9960, 9960, -2212, 398) sums to 16292; normalised as above.
    EXPECT_EQ(MulDiv(398, 16384, 16292), 400);
    EXPECT_EQ(MulDiv(-2212, 16384, 16292), -2224);
    EXPECT_EQ(MulDiv(9960, 16384, 16292), 10016);

    int32_t enlargedTaps = 0;
    CoefficientTable enlarged = BuildLanczos3Table(1000, 333.3, enlargedTaps);
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(enlargedTaps, 6);
    EXPECT_EQ(0, std::memcmp(enlarged.get(), same.get(), 6 * 1024));
}

TEST(PreciseTables, FailedAllocationReportsTapsAndReturnsEmpty) {
    int32_t taps = 0;
    detail::FailAllocationAfter(1);
    CoefficientTable table = BuildPreciseBicubicTable(100, 250, -1.0, taps);
    detail::FailAllocationAfter(0);
    EXPECT_FALSE(table);
    EXPECT_EQ(taps, 12);
}

TEST(MulDivTest, RoundsHalvesAwayFromZeroWithWideIntermediate) {
    struct Case { int32_t a, b, c, expected; };
    const Case cases[] = {
        {5, 1, 2, 3}, {-5, 1, 2, -3}, {5, -1, 2, -3}, {-5, -1, -2, -3}, {7, 1, 3, 2}, {8, 1, 3, 3},
        {2000000000, 3, 4, 1500000000}, {-2000000000, 2000000000, 2000000000, -2000000000},
        {1, 1, 0, -1}, {2000000000, 2000000000, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

// The library's sine as the reference. The 32-bit Windows one is the processor's, which drifts
// by several units near the larger multiples of pi: there it is taken only within a quarter turn
// of zero, where it is exact, after bringing x there by multiples of pi/2 in double-double.
double ReferenceSine(double x) {
#ifdef _WIN32
    constexpr double kHalfPi1 = 1.57079632673412561417e+00, kHalfPi2 = 6.07710050630396597660e-11,
                     kHalfPi3 = 2.02226624871116645580e-21;  // 33, 33 and 53 bits: k * part is exact
    const double k = std::nearbyint(x / kHalfPi1);
    const double r0 = x - k * kHalfPi1, part2 = k * kHalfPi2;
    const double high = r0 - part2;
    const double back = high - r0;  // two-sum: the exact error of high
    const double low = ((r0 - (high - back)) - (part2 + back)) - k * kHalfPi3;
    // In long double, rounded to double once: as close as the native library's sine.
    const long double h = high, l = low;
    switch (static_cast<int>(k) & 3) {
        case 0: return static_cast<double>(std::sin(h) + std::cos(h) * l);
        case 1: return static_cast<double>(std::cos(h) - std::sin(h) * l);
        case 2: return static_cast<double>(-(std::sin(h) + std::cos(h) * l));
        default: return static_cast<double>(-(std::cos(h) - std::sin(h) * l));
    }
#else
    return std::sin(x);
#endif
}

TEST(PortableSineTest, WithinOneUnitOfTheLibrarySine) {
    int differ = 0;
    for (int i = 0; i <= 200000; ++i) {
        const double x = i * (10.0 / 200000) + i * 1e-9;
        const double ours = PortableSine(x);
        const double theirs = ReferenceSine(x);
        EXPECT_LE(std::fabs(ours - theirs), std::nextafter(std::fabs(theirs), 10.0) - std::fabs(theirs)) << x;
        differ += ours != theirs;
    }
    EXPECT_EQ(PortableSine(0.0), 0.0);
    EXPECT_EQ(PortableSine(-1.0), -PortableSine(1.0));
#if !defined(_WIN32) || defined(_WIN64)
    EXPECT_LT(differ, 10000);  // the odd last bit (under 5 %), not a different function
#else
    // The 32-bit reference's last bit is the x87 unit's (or its emulator's, which rounds through
    // double): only the one-unit bound above says something there.
    (void)differ;
#endif
}

// Checksum of tables built from sine, cosine-free stretched kernels and MulDiv: equal in the
// native and the Windows build because no library mathematics enters them.
TEST(PreciseTables, SameBitsInEveryBuild) {
    uint64_t hash = 1469598103934665603ull;
    auto add = [&](const void* data, size_t bytes) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    const double pairs[][2] = {{100, 100}, {2880, 1920}, {960, 1920}, {91, 273}, {37.3, 100.9}, {13.7, 217.1}};
    for (const auto& pair : pairs) {
        int32_t taps = 0;
        CoefficientTable lanczos = BuildLanczos3Table(pair[0], pair[1], taps);
        ASSERT_TRUE(lanczos);
        add(lanczos.get(), static_cast<size_t>(taps) * 1024);
        for (double a : {-0.75, -0.60, -1.00}) {
            CoefficientTable cubic = BuildPreciseBicubicTable(pair[0], pair[1], a, taps);
            ASSERT_TRUE(cubic);
            add(cubic.get(), static_cast<size_t>(taps) * 1024);
        }
        CoefficientTable linear = BuildPreciseBilinearTable(pair[0], pair[1], taps);
        ASSERT_TRUE(linear);
        add(linear.get(), static_cast<size_t>(taps) * 1024);
    }
    add(&CubicTable075(), sizeof(CubicTable));
    add(&CubicTable060(), sizeof(CubicTable));
    std::printf("table checksum %016llx\n", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, 0x169d9665a28e2fcaull);
}

}  // namespace
}  // namespace frame_scaler

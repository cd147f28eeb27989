/*
 * Tests the automatic levels code through its free functions. It covers hand-worked frames whose
 * points and table entries are traced through the arithmetic, frames that must come back
 * unchanged, extreme and arbitrary 32-bit settings, and zero-size frames. It also covers differing
 * pitches, in-place runs, the fast counting and mapping paths against the reference, and two
 * threads at once. Most checks go through Picture, which packs rows without gaps and runs
 * CorrectLevels into a buffer with one sentinel word past the end, so any write beyond the frame
 * fails.
 */
#include "tonvista/levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace tonvista {
namespace {

// In field order: bright 20, dark 20, maxGain 50, then white, black, red, green and blue at 0.
// That is a budget of 20 per thousand pixels at each end and a minimum range of 2 * (100 - 50) =
// 100.
constexpr LevelSettings kDefaults{20, 20, 50, 0, 0, 0, 0, 0};

// Puts v into all four bytes, so every lane sees the same histogram and gets the same points; v
// must stay within 0..255.
uint32_t Grey(uint32_t v) { return v * 0x01010101u; }

// A frame of packed pixels (rows without gaps) and its corrected copy.
struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;

    PixelRows Rows() const {
        return {reinterpret_cast<const uint8_t*>(pixels.data()), width, height, static_cast<ptrdiff_t>(width) * 4};
    }
    std::vector<uint32_t> Corrected(const LevelSettings& settings, MapRowFunction mapRow = nullptr) const {
        // The extra last word holds a sentinel; it is checked and dropped before returning, so the
        // caller gets exactly width * height pixels.
        std::vector<uint32_t> out(pixels.size() + 1, 0xDEADBEEF);
        CorrectLevels(Rows(), reinterpret_cast<uint8_t*>(out.data()), static_cast<ptrdiff_t>(width) * 4, settings,
                      mapRow);
        EXPECT_EQ(out.back(), 0xDEADBEEFu) << "wrote past the frame";
        out.pop_back();
        return out;
    }
};

// One row of `each` pixels of a followed by `each` of b; with the default 500 each, the frame has
// 1000 pixels and both budgets are 1000 * 20 / 1000 = 20.
Picture TwoValues(uint32_t a, uint32_t b, int each = 500) {
    Picture p{each * 2, 1, {}};
    p.pixels.assign(each, Grey(a));
    p.pixels.insert(p.pixels.end(), each, Grey(b));
    return p;
}

uint8_t Lane(uint32_t pixel, int lane) { return static_cast<uint8_t>(pixel >> (8 * lane)); }

struct WorkedExample {
    const char* name;
    Picture picture;
    LevelSettings settings;
    int darkPoint, brightPoint;
    // value in, expected value out per lane (blue, green, red, top)
    std::vector<std::pair<uint32_t, std::array<int, 4>>> mapping;
};

TEST(TonvistaLevels, WorkedExamples) {
    Picture ramp{1024, 1, {}};
    for (int i = 0; i < 1024; ++i) ramp.pixels.push_back(Grey(i / 4));
    LevelSettings noLimit = kDefaults;
    noLimit.maxGain = 100;
    LevelSettings red50 = kDefaults;
    red50.red = 50;
    // 500 pixels at 40 pass the budget of 20, so the dark point lands one past, at 41, and the
    // bright point at 199; 200 maps to 159 * 255 / 158 + 0.5, clamped to 255. For 100 and 150 the
    // range 48 is raised to the floor of 100, so 150 gives 125; with no floor it clamps to 255;
    // red 50 cuts red's range to 50, giving 250. The ramp has each value four times, so value 5
    // tips the budget and the dark point is 6.
    const std::vector<WorkedExample> examples = {
        {"40 and 200", TwoValues(40, 200), kDefaults, 41, 199, {{40, {0, 0, 0, 0}}, {200, {255, 255, 255, 255}}}},
        {"range raised by the floor", TwoValues(100, 150), kDefaults, 101, 149,
         {{100, {0, 0, 0, 0}}, {150, {125, 125, 125, 125}}}},
        {"no gain limit", TwoValues(100, 150), noLimit, 101, 149, {{100, {0, 0, 0, 0}}, {150, {255, 255, 255, 255}}}},
        {"red offset", TwoValues(100, 150), red50, 101, 149, {{100, {0, 0, 0, 0}}, {150, {125, 125, 250, 125}}}},
        {"ramp", ramp, kDefaults, 6, 249, {{6, {0, 0, 0, 0}}, {128, {128, 128, 128, 128}}, {249, {255, 255, 255, 255}}}},
    };
    for (const WorkedExample& e : examples) {
        SCOPED_TRACE(e.name);
        LaneCounts counts;
        CountLanes_C(e.picture.Rows(), counts);
        LaneTables tables;
        LanePoints points[kLanes];
        ASSERT_TRUE(BuildLevelTables(counts, e.picture.pixels.size(), e.settings, tables, points));
        for (int lane = 0; lane < kLanes; ++lane) {
            EXPECT_EQ(points[lane].darkPoint, e.darkPoint);
            EXPECT_EQ(points[lane].brightPoint, e.brightPoint);
        }
        for (const auto& [in, out] : e.mapping)
            for (int lane = 0; lane < kLanes; ++lane) EXPECT_EQ(tables[lane][in], out[lane]) << "value " << in;
        // The whole frame goes through the same tables.
        const std::vector<uint32_t> result = e.picture.Corrected(e.settings);
        // Corrected passes no mapper, so this also checks that the BestMapRow kernel uses the same
        // tables as BuildLevelTables.
        for (size_t i = 0; i < result.size(); ++i)
            for (int lane = 0; lane < kLanes; ++lane)
                ASSERT_EQ(Lane(result[i], lane), tables[lane][Lane(e.picture.pixels[i], lane)]);
    }
}

// Each case crosses a colour lane's points, so BuildLevelTables returns false and the frame is
// copied. All zeros give dark point 1 and bright point -1; a constant red lane does the same in
// red; a dark share of 1000 budgets every pixel, so the dark point walks to 256; bright 5000
// drives the bright point to -1.
TEST(TonvistaLevels, DegenerateFramesAreCopied) {
    LevelSettings darkAll = kDefaults;
    darkAll.dark = 1000;
    LevelSettings brightAll = kDefaults;
    brightAll.bright = 5000;
    Picture black{40, 25, std::vector<uint32_t>(1000, 0)};
    Picture varied = TwoValues(40, 200);
    Picture constantRed = varied;
    // Keeps blue, green and the top byte, and sets red to 0x77 in every pixel.
    for (uint32_t& p : constantRed.pixels) p = (p & 0xFF00FFFFu) | 0x00770000u;
    struct Case {
        const char* name;
        const Picture& picture;
        LevelSettings settings;
    } cases[] = {{"every pixel 0", black, kDefaults},
                 {"a constant colour lane", constantRed, kDefaults},
                 {"dark 1000", varied, darkAll},
                 {"bright 5000", varied, brightAll}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.picture.Corrected(c.settings), c.picture.pixels);
    }
}

// A top byte of 0xFF everywhere crosses only the top lane's points, which gives it the identity
// table instead of stopping the correction: blue, green and red go 40 to 0 and 200 to 255 while
// the top byte stays 0xFF.
TEST(TonvistaLevels, ConstantTopByteKeepsItsValueWhileColoursAreCorrected) {
    Picture video = TwoValues(40, 200);
    for (uint32_t& p : video.pixels) p = (p & 0x00FFFFFFu) | 0xFF000000u;
    const std::vector<uint32_t> out = video.Corrected(kDefaults);
    EXPECT_EQ(out.front(), 0xFF000000u);
    EXPECT_EQ(out.back(), 0xFFFFFFFFu);
}

TEST(TonvistaLevels, SettingExtremes) {
    Picture p = TwoValues(100, 150);
    LaneCounts counts;
    CountLanes_C(p.Rows(), counts);
    auto tableFor = [&](LevelSettings s) {
        LaneTables tables;
        EXPECT_TRUE(BuildLevelTables(counts, p.pixels.size(), s, tables));
        return std::vector<uint8_t>(tables[0], tables[0] + 256);
    };
    LevelSettings s = kDefaults;
    // dark 0 and bright 0: points one inside the lowest and highest values.
    s.dark = s.bright = 0;
    LanePoints points[kLanes];
    LaneTables tables;
    ASSERT_TRUE(BuildLevelTables(counts, p.pixels.size(), s, tables, points));
    // With a budget of 0, the first nonzero count (500 at 100) already exceeds it, so the dark
    // point is 101 and likewise the bright point is 149.
    EXPECT_EQ(points[0].darkPoint, 101);
    EXPECT_EQ(points[0].brightPoint, 149);
    // maxGain beyond 100 changes nothing beyond removing the limit.
    s = kDefaults;
    s.maxGain = 100;
    const auto unlimited = tableFor(s);
    // maxGain 100 gives floor 0 and 250 gives a negative floor, which the range of 48 never falls
    // below, so the tables match.
    s.maxGain = 250;
    EXPECT_EQ(tableFor(s), unlimited);
    // maxGain 0: floor 200.
    s.maxGain = 0;
    EXPECT_EQ(tableFor(s)[150], 62);  // (150 - 101) * 255 / 200 + 0.5
    // Crossed points with no limit: a hard threshold at the dark point.
    s = kDefaults;
    s.maxGain = 100;
    // White 100 pulls the bright point to 49, so the range 49 - 101 = -52 is raised to the floor
    // of 0 and then clamped to 1; each step of 1 is then worth 255.
    s.white = 100;
    const auto threshold = tableFor(s);
    EXPECT_EQ(threshold[100], 0);
    EXPECT_EQ(threshold[101], 0);  // x = 0.5 exactly at the dark point, truncated
    EXPECT_EQ(threshold[102], 255);
    // Blue offset on a range held at the floor: 100 - 50 and 100 + 50.
    s = kDefaults;
    s.blue = 50;
    // A positive offset is subtracted after the floor: 100 - 50 = 50, so 150 gives 49 * 255 / 50 +
    // 0.5 = 250.
    EXPECT_EQ(tableFor(s)[150], 250);
    s.blue = -50;
    EXPECT_EQ(tableFor(s)[150], 83);  // 49 * 255 / 150 + 0.5
    // Any 32-bit values stay defined (the sanitizer build checks the arithmetic).
    for (int32_t v : {INT32_MIN, INT32_MAX, -1}) {
        // INT32_MIN gives negative budgets, which leave the points at 0 and 255; INT32_MAX gives
        // budgets no frame reaches, so the points cross and the frame is copied. Only the size of
        // the output is checked.
        LevelSettings wild{v, v, v, v, v, v, v, v};
        const std::vector<uint32_t> out = p.Corrected(wild);
        EXPECT_EQ(out.size(), p.pixels.size());
    }
}

TEST(TonvistaLevels, ZeroPixelFrameTouchesNothing) {
    uint32_t guard = 0x12345678;
    // A width or height of 0 must return before reading the null data or writing the destination.
    CorrectLevels({nullptr, 0, 0, 0}, reinterpret_cast<uint8_t*>(&guard), 0, kDefaults);
    CorrectLevels({nullptr, 5, 0, 20}, reinterpret_cast<uint8_t*>(&guard), 20, kDefaults);
    EXPECT_EQ(guard, 0x12345678u);
}

std::vector<uint32_t> RandomPixels(size_t count, std::mt19937& random) {
    std::vector<uint32_t> pixels(count);
    // Low-contrast content so the tables really stretch.
    std::uniform_int_distribution<int> value(60, 180);
    for (uint32_t& p : pixels)
        p = static_cast<uint32_t>(value(random)) | static_cast<uint32_t>(value(random)) << 8 |
            static_cast<uint32_t>(value(random)) << 16 | static_cast<uint32_t>(value(random)) << 24;
    return pixels;
}

TEST(TonvistaLevels, RowsFollowEachBitmapsPitch) {
    std::mt19937 random(7);
    const int width = 13, height = 9;
    const int sourcePitchPixels = 16, destinationPitchPixels = 20;
    // Source rows are 16 pixels apart, leaving 3 padding words after the 13 pixels of each row.
    std::vector<uint32_t> source = RandomPixels(static_cast<size_t>(sourcePitchPixels) * height, random);
    Picture packed{width, height, {}};
    for (int y = 0; y < height; ++y)
        packed.pixels.insert(packed.pixels.end(), source.begin() + y * sourcePitchPixels,
                             source.begin() + y * sourcePitchPixels + width);
    // Poison the padding: with gaps honoured it never shows in the result.
    for (int y = 0; y < height; ++y)
        for (int x = width; x < sourcePitchPixels; ++x) source[y * sourcePitchPixels + x] = 0xFFFFFFFF;
    // Destination rows are 20 pixels apart; the 7 words after each row start as 0xABABABAB and
    // must survive, so only `width` pixels are written per row.
    std::vector<uint32_t> destination(static_cast<size_t>(destinationPitchPixels) * height, 0xABABABAB);
    CorrectLevels({reinterpret_cast<const uint8_t*>(source.data()), width, height, sourcePitchPixels * 4},
                  reinterpret_cast<uint8_t*>(destination.data()), destinationPitchPixels * 4, kDefaults);
    // The expected result comes from the packed copy, which never held the 0xFFFFFFFF padding; if
    // that padding were counted, the histograms and tables would differ.
    const std::vector<uint32_t> expected = packed.Corrected(kDefaults);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < destinationPitchPixels; ++x)
            ASSERT_EQ(destination[y * destinationPitchPixels + x],
                      x < width ? expected[y * width + x] : 0xABABABABu)
                << "x " << x << " y " << y;
}

// Two runs into fresh buffers and then one over the source itself must agree: the tables depend
// only on the frame, and mapping in place reads each pixel before overwriting it.
TEST(TonvistaLevels, InPlaceAndRepeatable) {
    std::mt19937 random(11);
    Picture p{31, 17, RandomPixels(31 * 17, random)};
    const std::vector<uint32_t> expected = p.Corrected(kDefaults);
    EXPECT_EQ(p.Corrected(kDefaults), expected);
    CorrectLevels(p.Rows(), reinterpret_cast<uint8_t*>(p.pixels.data()), 31 * 4, kDefaults);
    EXPECT_EQ(p.pixels, expected);
}

TEST(TonvistaLevels, FastPathsMatchTheReference) {
    std::mt19937 random(1234);
    // BestMapRow may return MapRow_C itself, in which case the comparison is trivially equal.
    std::vector<MapRowFunction> mappers = {BestMapRow()};
#if defined(FILTERS_HAVE_AVX512)
    if (__builtin_cpu_supports("avx512vbmi")) mappers.push_back(MapRow_AVX512VBMI);
#endif
    for (int round = 0; round < 40; ++round) {
        // Mostly small frames; every tenth one large enough for the paired count.
        const bool large = round % 10 == 9;
        // Large rounds have at least 301 * 251 = 75551 pixels, above the 65536 at which CountLanes
        // uses pair tables on x86-64; small ones have at most 70 * 9 = 630.
        const int width = 1 + static_cast<int>(random() % 70) + (large ? 300 : 0);
        const int height = 1 + static_cast<int>(random() % 9) + (large ? 250 : 0);
        // The pitch is 0 to 2 words wider than the width: counting skips those gaps, while the
        // mappers below run over the whole buffer as one row.
        const int pitchPixels = width + static_cast<int>(random() % 3);
        std::vector<uint32_t> pixels(static_cast<size_t>(pitchPixels) * height);
        for (uint32_t& v : pixels) v = static_cast<uint32_t>(random());
        const PixelRows rows{reinterpret_cast<const uint8_t*>(pixels.data()), width, height, pitchPixels * 4};
        LaneCounts plain, fast;
        CountLanes_C(rows, plain);
        CountLanes(rows, fast);
        ASSERT_EQ(std::memcmp(plain, fast, sizeof(plain)), 0);
        LaneTables tables;
        // Random tables make any lane mix-up or wrong shift visible, which an ordinary levels
        // table might hide.
        for (auto& lane : tables)
            for (uint8_t& entry : lane) entry = static_cast<uint8_t>(random());
        std::vector<uint32_t> expected(pixels.size()), actual(pixels.size() + 1);
        MapRow_C(pixels.data(), expected.data(), static_cast<int>(pixels.size()), tables);
        for (MapRowFunction mapper : mappers) {
            // The word past the row is reset for each mapper, so an overrun by any one of them is
            // caught.
            actual.back() = 0x5A5A5A5A;
            mapper(pixels.data(), actual.data(), static_cast<int>(pixels.size()), tables);
            ASSERT_EQ(std::vector<uint32_t>(actual.begin(), actual.end() - 1), expected) << "width " << width;
            ASSERT_EQ(actual.back(), 0x5A5A5A5Au) << "wrote past the row";
        }
    }
}

// Each thread writes only its own flag and works on its own frame, so a difference can only come
// from state shared inside CorrectLevels; b has 24000 pixels of two values.
TEST(TonvistaLevels, ConcurrentFramesDoNotDisturbEachOther) {
    std::mt19937 random(99);
    Picture a{200, 120, RandomPixels(200 * 120, random)};
    Picture b = TwoValues(30, 220, 12000);
    const std::vector<uint32_t> expectedA = a.Corrected(kDefaults), expectedB = b.Corrected(kDefaults);
    bool sameA = true, sameB = true;
    std::thread first([&] {
        for (int i = 0; i < 20; ++i) sameA = sameA && a.Corrected(kDefaults) == expectedA;
    });
    std::thread second([&] {
        for (int i = 0; i < 20; ++i) sameB = sameB && b.Corrected(kDefaults) == expectedB;
    });
    first.join();
    second.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

}  // namespace
}  // namespace tonvista

/*
 * Tests Tonvista's levels correction, which counts byte values per lane, turns the counts and a
 * LevelSettings into one 256-entry table per lane with a dark and bright point each, and maps
 * every pixel through those tables. Small single-row frames give hand-traced points and table
 * entries. Degenerate inputs must come back unchanged. The generic C kernels are the reference for
 * every faster kernel set, for banded multi-threaded runs and for in-place runs. Guard words and
 * poisoned row gaps catch any write outside a frame and any read of padding.
 */
#include "filters/tonvista/levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace tonvista {
namespace {

// Default settings shared by most tests; the worked numbers below are derived from them.
constexpr LevelSettings kDefaults{20, 20, 50, 0, 0, 0, 0, 0};

// Repeats the low byte into all four lanes, so Grey(40) is 0x28282828; only values 0..255 give a
// uniform grey.
uint32_t Grey(uint32_t v) { return v * 0x01010101u; }

// A frame of packed pixels (rows without gaps) and its corrected copy.
struct Picture {
    // The width and height are in pixels, and pixels holds exactly width * height entries with no
    // padding.
    int width, height;
    std::vector<uint32_t> pixels;

    // The pitch is width * 4 bytes because the rows sit back to back.
    PixelRows Rows() const {
        return {reinterpret_cast<const uint8_t*>(pixels.data()), width, height, static_cast<ptrdiff_t>(width) * 4};
    }
    // Runs the one-call CorrectLevels into a frame surrounded by guard words, then repacks its
    // rows so results compare directly with pixels.
    std::vector<uint32_t> Corrected(const LevelSettings& settings) const {
        // Zero padding per row and a fill pattern that the guard check looks for after the call.
        support::GuardedFrame out(width, height, 0, 0xDEADBEEFu);
        CorrectLevels(Rows(), reinterpret_cast<uint8_t*>(out.MemoryRow(0)), out.pitch(), settings);
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value;
        // the result is still returned for comparison.
        EXPECT_TRUE(out.GuardsIntact()) << "wrote outside the frame";
        std::vector<uint32_t> packed;
        // Copies only width pixels of each memory row, leaving out any padding and guards.
        for (int row = 0; row < height; ++row)
            packed.insert(packed.end(), out.MemoryRow(row), out.MemoryRow(row) + width);
        return packed;
    }
};

// A one-row frame holding `each` pixels of grey a followed by `each` of grey b, so every lane has
// exactly two values with equal counts.
Picture TwoValues(uint32_t a, uint32_t b, int each = 500) {
    // The width is each * 2 so that Rows() covers both halves.
    Picture p{each * 2, 1, {}};
    p.pixels.assign(each, Grey(a));
    p.pixels.insert(p.pixels.end(), each, Grey(b));
    return p;
}

// Lane 0 is the lowest byte (blue), and lane 3 is the top byte.
uint8_t Lane(uint32_t pixel, int lane) { return static_cast<uint8_t>(pixel >> (8 * lane)); }

// One hand-traced case: a frame, the settings, the dark and bright points expected in every lane,
// and selected table entries.
struct WorkedExample {
    const char* name;
    Picture picture;
    LevelSettings settings;
    // The same pair is expected for all four lanes because each picture used here is grey in every
    // lane.
    int darkPoint, brightPoint;
    // value in, expected value out per lane (blue, green, red, top)
    std::vector<std::pair<uint32_t, std::array<int, 4>>> mapping;
};

// Checks the points and table entries from BuildLevelTables, then checks that CorrectLevels maps
// every pixel through those same tables.
TEST(TonvistaLevels, WorkedExamples) {
    // 1024 pixels with each value 0..255 four times, so the counts are flat; with the defaults
    // this gives points 6 and 249, and 128 maps to itself.
    Picture ramp{1024, 1, {}};
    for (int i = 0; i < 1024; ++i) ramp.pixels.push_back(Grey(i / 4));
    LevelSettings noLimit = kDefaults;
    // Used in "no gain limit": with maxGain 100 the 101..149 range is not held at the floor, so
    // 150 maps to 255 instead of 125.
    noLimit.maxGain = 100;
    LevelSettings red50 = kDefaults;
    red50.red = 50;
    // For "range raised by the floor", 150 maps to (150 - 101) * 255 / 100 + 0.5 = 125; red 50
    // narrows only the red range to 50, giving 49 * 255 / 50 + 0.5 = 250 in lane 2.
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
        // The plain C counter fills LaneCounts; BuildLevelTables takes the counts together with
        // the total pixel count.
        CountLanes_C(e.picture.Rows(), counts);
        LaneTables tables;
        LanePoints points[kLanes];
        // A false return would mean the tables are not usable, so the loop stops here for this
        // example.
        ASSERT_TRUE(BuildLevelTables(counts, e.picture.pixels.size(), e.settings, tables, points));
        for (int lane = 0; lane < kLanes; ++lane) {
            EXPECT_EQ(points[lane].darkPoint, e.darkPoint);
            EXPECT_EQ(points[lane].brightPoint, e.brightPoint);
        }
        // Each listed input value is checked against its expected output in all four lanes.
        for (const auto& [in, out] : e.mapping)
            for (int lane = 0; lane < kLanes; ++lane) EXPECT_EQ(tables[lane][in], out[lane]) << "value " << in;
        // The whole frame goes through the same tables.
        const std::vector<uint32_t> result = e.picture.Corrected(e.settings);
        // The comparison is per pixel and per lane, so an output byte taken from the wrong lane
        // fails here.
        for (size_t i = 0; i < result.size(); ++i)
            for (int lane = 0; lane < kLanes; ++lane)
                ASSERT_EQ(Lane(result[i], lane), tables[lane][Lane(e.picture.pixels[i], lane)]);
    }
}

// Cases where correction has nothing to stretch, or where the settings leave no usable range, must
// reproduce the input bit for bit.
TEST(TonvistaLevels, DegenerateFramesAreCopied) {
    LevelSettings darkAll = kDefaults;
    darkAll.dark = 1000;
    LevelSettings brightAll = kDefaults;
    brightAll.bright = 5000;
    // 1000 pixels of zero in every lane, so each lane has a single value.
    Picture black{40, 25, std::vector<uint32_t>(1000, 0)};
    Picture varied = TwoValues(40, 200);
    Picture constantRed = varied;
    // Replaces lane 2 (red) with the constant 0x77 while the other lanes keep the 40/200 split.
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
        // Output equal to input means neither the constant lane nor the extreme settings change
        // any byte.
        EXPECT_EQ(c.picture.Corrected(c.settings), c.picture.pixels);
    }
}

// A constant lane is left alone even when the other lanes of the same pixels are stretched.
TEST(TonvistaLevels, ConstantTopByteKeepsItsValueWhileColoursAreCorrected) {
    Picture video = TwoValues(40, 200);
    // Sets the top byte of every pixel to 0xFF.
    for (uint32_t& p : video.pixels) p = (p & 0x00FFFFFFu) | 0xFF000000u;
    const std::vector<uint32_t> out = video.Corrected(kDefaults);
    // The grey-40 pixels become 0 in the colour lanes with the top byte kept at 0xFF; the grey-200
    // pixels become 255 in every lane.
    EXPECT_EQ(out.front(), 0xFF000000u);
    EXPECT_EQ(out.back(), 0xFFFFFFFFu);
}

// Probes boundary settings on the 100/150 frame, whose values sit one below and one above its
// points 101 and 149.
TEST(TonvistaLevels, SettingExtremes) {
    Picture p = TwoValues(100, 150);
    LaneCounts counts;
    CountLanes_C(p.Rows(), counts);
    // Builds tables without points and returns a copy of the blue table (lane 0) for indexing.
    auto tableFor = [&](LevelSettings s) {
        LaneTables tables;
        EXPECT_TRUE(BuildLevelTables(counts, p.pixels.size(), s, tables));
        return std::vector<uint8_t>(tables[0], tables[0] + 256);
    };
    LevelSettings s = kDefaults;
    // dark 0 and bright 0: points one inside the lowest and highest values.
    s.dark = s.bright = 0;
    // Both points still land one inside the values present, the same as with the defaults.
    LanePoints points[kLanes];
    LaneTables tables;
    ASSERT_TRUE(BuildLevelTables(counts, p.pixels.size(), s, tables, points));
    EXPECT_EQ(points[0].darkPoint, 101);
    EXPECT_EQ(points[0].brightPoint, 149);
    // maxGain beyond 100 changes nothing beyond removing the limit.
    s = kDefaults;
    s.maxGain = 100;
    // Reference table with no gain limit, compared with a maxGain above 100.
    const auto unlimited = tableFor(s);
    s.maxGain = 250;
    EXPECT_EQ(tableFor(s), unlimited);
    // maxGain 0: floor 200.
    s.maxGain = 0;
    // With the range forced to 200 levels, 150 maps to (150 - 101) * 255 / 200 + 0.5 = 62.475,
    // which truncates to 62.
    EXPECT_EQ(tableFor(s)[150], 62);  // (150 - 101) * 255 / 200 + 0.5
    // Crossed points with no limit: a hard threshold at the dark point.
    s = kDefaults;
    s.maxGain = 100;
    // Per the checks below, white 100 puts the points on top of each other, so the table jumps
    // from 0 to 255 between 101 and 102.
    s.white = 100;
    const auto threshold = tableFor(s);
    EXPECT_EQ(threshold[100], 0);
    EXPECT_EQ(threshold[101], 0);  // x = 0.5 exactly at the dark point, truncated
    EXPECT_EQ(threshold[102], 255);
    // Blue offset on a range held at the floor: 100 - 50 and 100 + 50.
    s = kDefaults;
    s.blue = 50;
    // The blue range is 100 - 50 = 50, so 150 maps to 49 * 255 / 50 + 0.5 = 250.4, truncated to
    // 250.
    EXPECT_EQ(tableFor(s)[150], 250);
    s.blue = -50;
    EXPECT_EQ(tableFor(s)[150], 83);  // 49 * 255 / 150 + 0.5
    // Any 32-bit values stay defined (the sanitizer build checks the arithmetic).
    for (int32_t v : {INT32_MIN, INT32_MAX, -1}) {
        // All eight fields get the same extreme value; only the output size is checked, because
        // the result itself is not specified.
        LevelSettings wild{v, v, v, v, v, v, v, v};
        const std::vector<uint32_t> out = p.Corrected(wild);
        EXPECT_EQ(out.size(), p.pixels.size());
    }
}

// A frame with height 0 must write nothing, whether its data pointer and widths are zero or not.
TEST(TonvistaLevels, ZeroPixelFrameTouchesNothing) {
    uint32_t guard = 0x12345678;
    // Null source, zero size and zero pitch, with a single guard word as the destination.
    CorrectLevels({nullptr, 0, 0, 0}, reinterpret_cast<uint8_t*>(&guard), 0, kDefaults);
    // Width 5 and pitch 20 but height 0, so no row exists to read or write.
    CorrectLevels({nullptr, 5, 0, 20}, reinterpret_cast<uint8_t*>(&guard), 20, kDefaults);
    EXPECT_EQ(guard, 0x12345678u);
}

// Fills count pixels with every lane, the top byte included, drawn uniformly from 60..180.
std::vector<uint32_t> RandomPixels(size_t count, std::mt19937& random) {
    std::vector<uint32_t> pixels(count);
    // Low-contrast content so the tables really stretch.
    std::uniform_int_distribution<int> value(60, 180);
    for (uint32_t& p : pixels)
        p = static_cast<uint32_t>(value(random)) | static_cast<uint32_t>(value(random)) << 8 |
            static_cast<uint32_t>(value(random)) << 16 | static_cast<uint32_t>(value(random)) << 24;
    return pixels;
}

// Source and destination rows have different pitches; padding must be neither counted nor written.
TEST(TonvistaLevels, RowsFollowEachBitmapsPitch) {
    std::mt19937 random(7);
    const int width = 13, height = 9;
    // Pitches are in pixels: the source has 3 spare pixels per row and the destination has 7.
    const int sourcePitchPixels = 16, destinationPitchPixels = 20;
    std::vector<uint32_t> source = RandomPixels(static_cast<size_t>(sourcePitchPixels) * height, random);
    Picture packed{width, height, {}};
    for (int y = 0; y < height; ++y)
        packed.pixels.insert(packed.pixels.end(), source.begin() + y * sourcePitchPixels,
                             source.begin() + y * sourcePitchPixels + width);
    // Poison the padding: with gaps honoured it never shows in the result.
    for (int y = 0; y < height; ++y)
        for (int x = width; x < sourcePitchPixels; ++x) source[y * sourcePitchPixels + x] = 0xFFFFFFFF;
    // The seven spare pixels per destination row get the guard fill, so any write into them is
    // detected.
    support::GuardedFrame destination(width, height, destinationPitchPixels - width, 0xABABABABu);
    // The pitches are passed in bytes: 16 * 4 for the source, and the frame's own pitch for the
    // destination.
    CorrectLevels({reinterpret_cast<const uint8_t*>(source.data()), width, height, sourcePitchPixels * 4},
                  reinterpret_cast<uint8_t*>(destination.MemoryRow(0)), destination.pitch(), kDefaults);
    // The same pixels corrected from a packed copy; if the 0xFFFFFFFF padding had been counted,
    // the bright points would move and the tables would differ.
    const std::vector<uint32_t> expected = packed.Corrected(kDefaults);
    const auto written = support::PixelView::Rows(destination.MemoryRow(0), destination.pitch(), width, height);
    // Compares only width pixels of each destination row; the gaps are checked by GuardsIntact.
    EXPECT_TRUE(support::SamePixels(written, support::PixelView::Packed(expected, width, height)));
    EXPECT_TRUE(destination.GuardsIntact());
}

// Two identical runs must agree, which shows no state carries over between calls; a run where
// destination and source share one buffer must agree too.
TEST(TonvistaLevels, InPlaceAndRepeatable) {
    std::mt19937 random(11);
    Picture p{31, 17, RandomPixels(31 * 17, random)};
    const std::vector<uint32_t> expected = p.Corrected(kDefaults);
    // A second call on an unchanged frame must reproduce the first result exactly.
    EXPECT_EQ(p.Corrected(kDefaults), expected);
    // Destination and source are the same buffer with pitch 31 * 4 bytes, so each pixel is
    // overwritten after it is read.
    CorrectLevels(p.Rows(), reinterpret_cast<uint8_t*>(p.pixels.data()), 31 * 4, kDefaults);
    EXPECT_EQ(p.pixels, expected);
}

// Every kernel set this machine runs besides the plain reference, each once.
std::vector<const LevelKernels*> FastKernels() {
    std::vector<const LevelKernels*> sets;
    // Collects the kernel set for each level that KernelLevels() lists above plain.
    for (platform::CpuLevel level : KernelLevels().AbovePlain()) sets.push_back(&LevelKernelsFor(level));
    return sets;
}

// A frame inside a larger buffer: rows `pitch` pixels apart, the gaps poisoned.
struct GappedFrame {
    // The pitch is in pixels and is at least width; buffer holds pitch * height pixels.
    int width, height, pitch;
    std::vector<uint32_t> buffer;

    PixelRows Rows() const {
        return {reinterpret_cast<const uint8_t*>(buffer.data()), width, height, static_cast<ptrdiff_t>(pitch) * 4};
    }
};

// kNoise fills every lane at random, kFewValues uses four values per lane, and the other two use a
// random top byte, constant per frame, over 50..200 colours.
enum class Content { kNoise, kLowContrastConstantTop, kSomeRowsVaryTheTop, kFewValues };

// The gap is the number of padding pixels per row; padding pixels are set to 0xFFFFFFFF so that
// counting or writing them shows.
GappedFrame RandomFrame(std::mt19937& random, int width, int height, int gap, Content content) {
    GappedFrame f{width, height, width + gap, std::vector<uint32_t>(static_cast<size_t>(width + gap) * height)};
    std::uniform_int_distribution<int> mid(50, 200);
    // One random top byte drawn per frame and shared by every non-padding pixel of the two
    // constant-top kinds.
    const uint32_t top = static_cast<uint32_t>(random()) << 24;
    for (int y = 0; y < height; ++y) {
        // About one row in three is picked in kSomeRowsVaryTheTop; other kinds never vary the top
        // byte.
        const bool rowVaries = content == Content::kSomeRowsVaryTheTop && random() % 3 == 0;
        for (int x = 0; x < f.pitch; ++x) {
            uint32_t& p = f.buffer[static_cast<size_t>(y) * f.pitch + x];
            if (x >= width) {
                // Callers compare these words after a run, so the fill value must be one the frame
                // content never needs.
                p = 0xFFFFFFFFu;  // padding: never counted, never written
                continue;
            }
            switch (content) {
                case Content::kNoise: p = static_cast<uint32_t>(random()); break;
                // Each lane gets 0..3, times 21, plus 48: 48, 69, 90 or 111; the largest sum is
                // 111, so no lane carries into the next.
                case Content::kFewValues: p = (static_cast<uint32_t>(random()) & 0x03030303u) * 0x15u + 0x30303030u; break;
                // Shared by kLowContrastConstantTop and kSomeRowsVaryTheTop, which differ only
                // through rowVaries.
                default:
                    p = top | static_cast<uint32_t>(mid(random)) | static_cast<uint32_t>(mid(random)) << 8 |
                        static_cast<uint32_t>(mid(random)) << 16;
                    // One pixel with another top byte, anywhere in the row, including its last.
                    if (rowVaries && x == static_cast<int>(random() % width)) p ^= 0x01000000u << (random() % 8);
            }
        }
    }
    // The frame is returned with its pitch already set to width + gap.
    return f;
}

// Every fast kernel set must give the reference counts, and the reference output bytes both into a
// gapped buffer and in place.
TEST(TonvistaLevels, FastKernelsMatchTheReference) {
    const std::vector<const LevelKernels*> kernels = FastKernels();
#if defined(__i386__) || defined(__x86_64__)
    // On x86 at least one kernel set above plain is required, so this test cannot pass without
    // exercising one.
    ASSERT_FALSE(kernels.empty()) << "no faster kernels on this machine";
#endif
    const LevelKernels& plain = LevelKernelsFor(platform::CpuLevel::kPlain);
    const uint32_t seed = 20240611;
    std::mt19937 random(seed);
    // The fixed seed is also printed in the trace, so a failing round can be rerun.
    for (int round = 0; round < 48; ++round) {
        // Mostly small frames; every fourth one large enough for the pair tables.
        const bool large = round % 4 == 3;
        // Small frames are 1..70 by 1..9 pixels; large ones are 301..370 by 251..259.
        const int width = 1 + static_cast<int>(random() % 70) + (large ? 300 : 0);
        const int height = 1 + static_cast<int>(random() % 9) + (large ? 250 : 0);
        const int sourceGap = static_cast<int>(random() % 3), destinationGap = static_cast<int>(random() % 3);
        // Large rounds 3, 7, 11 and 15 give (3, 8, 13, 18) % 4 = 3, 0, 1, 2, so each kind also
        // appears at large size.
        const Content content = static_cast<Content>((round + round / 4) % 4);  // every kind, small and large
        const GappedFrame source = RandomFrame(random, width, height, sourceGap, content);
        LevelSettings settings = kDefaults;
        if (round % 3 != 0) {
            // Returns a value from low to high, both ends included.
            auto pick = [&](int low, int high) { return low + static_cast<int32_t>(random() % (high - low + 1)); };
            settings = {pick(0, 100), pick(0, 100), pick(0, 100), pick(-50, 50), pick(-50, 50),
                        pick(-50, 50), pick(-50, 50), pick(-50, 50)};
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << width << "x" << height
                                        << " gaps " << sourceGap << "," << destinationGap);

        // Reference counts from the plain counter, compared with each fast counter for every lane
        // and value.
        LaneCounts expectedCounts;
        CountLanes_C(source.Rows(), expectedCounts);
        const int destinationPitch = width + destinationGap;
        // The fill 0xA5A5A5A5 marks the destination gaps; since the fast run starts from the same
        // fill, any gap write breaks equality.
        std::vector<uint32_t> expected(static_cast<size_t>(destinationPitch) * height, 0xA5A5A5A5u);
        CorrectLevels(source.Rows(), reinterpret_cast<uint8_t*>(expected.data()), destinationPitch * 4, settings, &plain);
        for (const LevelKernels* fast : kernels) {
            SCOPED_TRACE(fast->name);
            LaneCounts counts;
            // Counting through the set's own count function, apart from CorrectLevels.
            fast->count(source.Rows(), counts);
            for (int lane = 0; lane < kLanes; ++lane)
                for (int v = 0; v < 256; ++v)
                    ASSERT_EQ(counts[lane][v], expectedCounts[lane][v]) << "lane " << lane << " value " << v;
            std::vector<uint32_t> actual(expected.size(), 0xA5A5A5A5u);
            // The last argument picks which kernel set CorrectLevels uses.
            CorrectLevels(source.Rows(), reinterpret_cast<uint8_t*>(actual.data()), destinationPitch * 4, settings,
                          fast);
            // Whole memory rows: the gaps must stay as they were.
            ASSERT_TRUE(support::SamePixels(support::PixelView::Packed(actual, destinationPitch, height),
                                            support::PixelView::Packed(expected, destinationPitch, height)));
            // In place: the source's own rows receive the same pixels, the gaps stay as they were.
            GappedFrame inPlace = source;
            // Source and destination are the same gapped buffer, so padding read while counting
            // would also be padding that could be overwritten.
            CorrectLevels(inPlace.Rows(), reinterpret_cast<uint8_t*>(inPlace.buffer.data()), inPlace.pitch * 4, settings,
                          fast);
            // Every memory row is checked: frame pixels against the reference, and the padding
            // against its 0xFFFFFFFF fill.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < inPlace.pitch; ++x)
                    ASSERT_EQ(inPlace.buffer[static_cast<size_t>(y) * inPlace.pitch + x],
                              x < width ? expected[static_cast<size_t>(y) * destinationPitch + x] : 0xFFFFFFFFu)
                        << "x " << x << " y " << y;
        }
    }
}

// Bands of rows on 1, 2, 3 and 7 threads with every kernel set: the plain result whatever
// the split (bands of one row, more threads than rows, one column, a frame large enough for
// the threshold windows), into another buffer and in place.
TEST(TonvistaLevels, ConcurrentBandsGiveThePlainBytes) {
    // The plain set is added to the list as well, so banding itself is checked apart from any fast
    // kernel.
    const LevelKernels& plain = LevelKernelsFor(platform::CpuLevel::kPlain);
    std::vector<const LevelKernels*> kernels = FastKernels();
    kernels.push_back(&plain);
    std::mt19937 random(20261213);
    const int sizes[][2] = {{1, 1}, {5, 3}, {1, 9}, {40, 1}, {13, 7}, {300, 260}, {257, 301}};
    for (int threads : {1, 2, 3, 7}) {
        // The second argument sets how many rows make a band; with 1, even a one-row frame goes
        // through the pool.
        platform::BandPool pool(threads, 1);  // every row worth a band: small frames are split too
        for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
            const int width = sizes[i][0], height = sizes[i][1];
            const GappedFrame source = RandomFrame(random, width, height, i % 3, static_cast<Content>(i % 4));
            // Even indices use the defaults; odd ones use fixed non-default settings with mixed
            // offsets.
            const LevelSettings settings = i % 2 == 0 ? kDefaults : LevelSettings{5, 40, 80, 10, -10, 3, -3, 0};
            // The reference is a single-threaded plain run with no pool.
            std::vector<uint32_t> expected(source.buffer.size(), 0xA5A5A5A5u);
            CorrectLevels(source.Rows(), reinterpret_cast<uint8_t*>(expected.data()), source.pitch * 4, settings,
                          &plain);
            // The same pool is reused across frames and kernel sets, so leftover state from a
            // previous job would show up as a mismatch.
            for (const LevelKernels* set : kernels) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << set->name << " " << width << "x"
                                                << height);
                std::vector<uint32_t> actual(expected.size(), 0xA5A5A5A5u);
                CorrectLevels(source.Rows(), reinterpret_cast<uint8_t*>(actual.data()), source.pitch * 4, settings,
                              set, pool);
                // Whole memory rows are compared, gaps included, against the reference, which also
                // starts from the 0xA5A5A5A5 fill.
                ASSERT_TRUE(support::SamePixels(support::PixelView::Packed(actual, source.pitch, height),
                                                support::PixelView::Packed(expected, source.pitch, height)));
                GappedFrame inPlace = source;
                CorrectLevels(inPlace.Rows(), reinterpret_cast<uint8_t*>(inPlace.buffer.data()), inPlace.pitch * 4,
                              settings, set, pool);
                // The in-place check covers only frame pixels; gaps are not compared here.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(inPlace.buffer[static_cast<size_t>(y) * inPlace.pitch + x],
                                  expected[static_cast<size_t>(y) * source.pitch + x])
                            << "in place, x " << x << " y " << y;
            }
        }
    }
}

// The level tables are ramps; arbitrary tables show a byte taken from the wrong lane or pixel.
TEST(TonvistaLevels, FastMappingMatchesTheReferenceOnAnyTables) {
    std::mt19937 random(77);
    // Random table contents make every table a distinct mapping, so a byte looked up in the wrong
    // lane's table shows up.
    LaneTables tables;
    for (auto& lane : tables)
        for (uint8_t& entry : lane) entry = static_cast<uint8_t>(random());
    // Only row mappers that were compiled in and that this CPU supports are added.
    std::vector<MapRowFunction> rowMappers;
#if defined(FILTERS_HAVE_AVX2)
    if (KernelLevels().Contains(platform::CpuLevel::kAvx2)) rowMappers.push_back(MapRow_AVX2);
#endif
#if defined(FILTERS_HAVE_AVX512VBMI)
    // The check here is the machine's VBMI support itself, not KernelLevels().
    if (platform::MachineHas(platform::CpuExtension::kAvx512Vbmi)) rowMappers.push_back(MapRow_AVX512VBMI);
#endif
    // Every tail length of the 32- and 64-pixel blocks, from an odd start, against the end of the
    // buffer; with a random top table and with the identity (which the AVX2 lookup skips).
    LaneTables identityTop;
    // Identical to tables except the top lane, which becomes the identity mapping.
    std::memcpy(identityTop, tables, sizeof(tables));
    for (int v = 0; v < 256; ++v) identityTop[kTopLane][v] = static_cast<uint8_t>(v);
    for (MapRowFunction mapRow : rowMappers)
        for (const auto* use : {&tables, &identityTop})
            for (int width = 1; width <= 130; ++width) {
                // One extra source pixel so that the rows start at index 1, one pixel past the
                // vector's start.
                std::vector<uint32_t> source(static_cast<size_t>(width) + 1), expected(width), actual(width);
                for (uint32_t& p : source) p = static_cast<uint32_t>(random());
                // The C row mapper gives the expected bytes for the same pixels and tables.
                MapRow_C(source.data() + 1, expected.data(), width, *use);
                mapRow(source.data() + 1, actual.data(), width, *use);
                ASSERT_EQ(actual, expected) << "width " << width << (use == &tables ? "" : " identity top");
            }
    // Whole frames with a one-pixel gap per row go through each fast map function; 513 pixels per
    // row leaves a tail after full blocks.
    for (const LevelKernels* fast : FastKernels()) {
        SCOPED_TRACE(fast->name);
        for (const auto& [width, height] : {std::pair{67, 3}, std::pair{513, 131}}) {
            const GappedFrame source = RandomFrame(random, width, height, 1, Content::kNoise);
            // The destination gaps start as 0x5A5A5A5A in both buffers, so comparing the full
            // pitch also catches gap writes.
            std::vector<uint32_t> expected(source.buffer.size(), 0x5A5A5A5Au), actual = expected;
            MapFrame_C(source.Rows(), reinterpret_cast<uint8_t*>(expected.data()), source.pitch * 4, tables);
            fast->map(source.Rows(), reinterpret_cast<uint8_t*>(actual.data()), source.pitch * 4, tables);
            ASSERT_TRUE(support::SamePixels(support::PixelView::Packed(actual, source.pitch, height),
                                            support::PixelView::Packed(expected, source.pitch, height)))
                << width << "x" << height;
        }
    }
}

// Two threads correct different frames at the same time and must each keep getting their
// single-threaded result.
TEST(TonvistaLevels, ConcurrentFramesDoNotDisturbEachOther) {
    std::mt19937 random(99);
    Picture a{200, 120, RandomPixels(200 * 120, random)};
    // A 24000 by 1 two-value frame, different in size and content from a.
    Picture b = TwoValues(30, 220, 12000);
    const std::vector<uint32_t> expectedA = a.Corrected(kDefaults), expectedB = b.Corrected(kDefaults);
    // Each flag is written by one thread only and read after both joins.
    bool sameA = true, sameB = true;
    // Twenty runs per thread; one mismatch clears the flag for good.
    std::thread first([&] {
        for (int i = 0; i < 20; ++i) sameA = sameA && a.Corrected(kDefaults) == expectedA;
    });
    std::thread second([&] {
        for (int i = 0; i < 20; ++i) sameB = sameB && b.Corrected(kDefaults) == expectedB;
    });
    // Joining both threads before reading the flags makes their final values visible here.
    first.join();
    second.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

}  // namespace
}  // namespace tonvista

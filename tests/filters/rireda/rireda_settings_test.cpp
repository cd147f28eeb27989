// Settings of the Rireda filter: script arguments, the save line and its replay,
// the summary, the output pitch and the filter-mode table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filters/rireda/settings.h"

namespace {

using rireda::MotionParameters;

// The line is copied from the terminated 256-byte buffer.
std::string SaveLine(const MotionParameters& p) {
    char buffer[256];
    rireda::FormatSaveLine(p, buffer, sizeof buffer);
    return buffer;
}

// The array reference makes the compiler demand exactly 13 arguments. They are applied on top of
// the defaults.
MotionParameters Replay(const int32_t (&arguments)[13]) {
    MotionParameters p = rireda::DefaultParameters();
    rireda::ApplyScriptArguments(arguments, p);
    return p;
}

TEST(RiredaSettings, DefaultSaveLineAndItsReplay) {
    const MotionParameters defaults = rireda::DefaultParameters();
    // Zooms and rotations are saved in thousandths: 100000 is 100.0.
    EXPECT_EQ(SaveLine(defaults), "Config(640,480,0,0,0,0,0,100,100000,100000,0,0,2)");
    const MotionParameters replayed = Replay({640, 480, 0, 0, 0, 0, 0, 100, 100000, 100000, 0, 0, 2});
    // The byte comparison also covers the floats, so the replay must give bit-equal values.
    EXPECT_EQ(std::memcmp(&replayed, &defaults, sizeof defaults), 0);
}

TEST(RiredaSettings, ScriptArgumentsTakeXBeforeYAndThousandths) {
    // The order is width, height, start and end x, start and end y, start and end frame, then
    // zooms and rotations in thousandths, and finally the filter mode.
    const MotionParameters p = Replay({800, 600, 11, 12, 21, 22, 5, 50, 150000, 33333, -45500, 7, 7});
    EXPECT_EQ(p.outputWidth, 800);
    EXPECT_EQ(p.outputHeight, 600);
    EXPECT_EQ(p.startX, 11);
    EXPECT_EQ(p.endX, 12);
    EXPECT_EQ(p.startY, 21);
    EXPECT_EQ(p.endY, 22);
    EXPECT_EQ(p.startFrame, 5);
    EXPECT_EQ(p.endFrame, 50);
    EXPECT_EQ(p.startZoom, 150.0f);
    EXPECT_EQ(p.endZoom, static_cast<float>(33333 * 0.001));
    EXPECT_EQ(p.startRotation, -45.5f);
    // A rotation argument of 7 is 7 thousandths of a degree.
    EXPECT_EQ(p.endRotation, static_cast<float>(0.007));
    EXPECT_EQ(p.filterMode, 7);
    // Saving gives back exactly the numbers that were read in.
    EXPECT_EQ(SaveLine(p), "Config(800,600,11,12,21,22,5,50,150000,33333,-45500,7,7)");
}

TEST(RiredaSettings, RealsAreSavedCutTowardZero) {
    const struct {
        float value;
        int32_t saved;
    } cases[] = {
        {100.0f, 100000}, {33.3333f, 33333}, {-45.5f, -45500}, {-33.3333f, -33333},
        {0.0049999f, 4},  // typed value just below a thousandth: truncated
        {1e30f, INT32_MAX}, {-1e30f, INT32_MIN},
    };
    // Values are cut toward zero and held to the int32 range, so 1e30 saves as INT32_MAX.
    for (const auto& c : cases) EXPECT_EQ(rireda::ThousandthsForSave(c.value), c.saved) << c.value;
    // 33.3333 comes back as 33.333.
    EXPECT_EQ(rireda::RealFromThousandths(rireda::ThousandthsForSave(33.3333f)), 33.333f);
}

// Config → SaveScript → Config → SaveScript must give the same line; with a plain
// × 1000 and truncation half of all thousandths would drift (5 saved as 4).
TEST(RiredaSettings, ReplayedLineSavesTheSameNumbers) {
    EXPECT_EQ(rireda::ThousandthsForSave(rireda::RealFromThousandths(5)), 5);
#if defined(_WIN32)
    const int32_t stride = 997;  // slow emulation: a spread sample
#else
    const int32_t stride = 1;
#endif
    int32_t failures = 0;
    // Up to ±8192 a float's spacing is 2^−10 ≈ 0.00098, finer than a thousandth, so every value in
    // this range must round-trip exactly. The loop stops after 5 failures.
    for (int32_t n = -8192000; n <= 8192000 && failures < 5; n += stride) {
        const int32_t saved = rireda::ThousandthsForSave(rireda::RealFromThousandths(n));
        if (saved != n) {
            ADD_FAILURE() << n << " saved as " << saved;
            ++failures;
        }
    }
    // Beyond that a float cannot tell thousandths apart, but the second save still
    // repeats the first.
    for (int32_t n : {INT32_MIN, -2000000001, 123456789, 2147483647}) {
        const int32_t first = rireda::ThousandthsForSave(rireda::RealFromThousandths(n));
        EXPECT_EQ(rireda::ThousandthsForSave(rireda::RealFromThousandths(first)), first) << n;
    }
}

TEST(RiredaSettings, SaveLineStaysInsideTheBuffer) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // A size of 10 leaves room for 9 characters and the terminator. Byte 10 must keep its '#'.
    rireda::FormatSaveLine(rireda::DefaultParameters(), buffer, 10);
    EXPECT_STREQ(buffer, "Config(64");
    EXPECT_EQ(buffer[10], '#');
    rireda::FormatSaveLine(rireda::DefaultParameters(), buffer, 0);  // writes nothing
    // The 'C' left by the earlier call shows that not even a terminator was written.
    EXPECT_EQ(buffer[0], 'C');
}

TEST(RiredaSettings, DescriptionNamesTheFrameRange) {
    char text[128];
    // Filling with '#' makes a missing terminator fail the string comparison.
    std::memset(text, '#', sizeof text);
    rireda::FormatDescription(rireda::DefaultParameters(), text);
    EXPECT_STREQ(text, " - Frames 0-100");
    MotionParameters p = rireda::DefaultParameters();
    p.startFrame = INT32_MIN;
    p.endFrame = INT32_MAX;
    rireda::FormatDescription(p, text);
    // The extreme frame numbers are printed in full, sign included.
    EXPECT_STREQ(text, " - Frames -2147483648-2147483647");
}

TEST(RiredaSettings, OutputPitchIsRoundedUpTo16Bytes) {
    EXPECT_EQ(rireda::OutputPitch(640), 2560);
    // 641 · 4 = 2564 bytes, rounded up to the next multiple of 16, 2576.
    EXPECT_EQ(rireda::OutputPitch(641), 2576);
    EXPECT_EQ(rireda::OutputPitch(1), 16);
    EXPECT_EQ(rireda::OutputPitch(0), 0);
    // INT32_MAX · 4 does not fit in 32 bits, so the pitch is 0.
    EXPECT_EQ(rireda::OutputPitch(INT32_MAX), 0);  // beyond 32 bits: no usable pitch
}

TEST(RiredaSettings, FilterModesMapToScaleModes) {
    // Modes 0 to 6 keep their number; mode 7 maps to scale mode 8.
    const int32_t expected[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    for (int32_t mode = 0; mode < 8; ++mode) EXPECT_EQ(rireda::ScaleModeForFilterMode(mode), expected[mode]);
    // Every mode outside 0 to 7 falls back to scale mode 2, the same as the default filter mode.
    for (int32_t mode : {-1, 8, 9, INT32_MIN, INT32_MAX}) EXPECT_EQ(rireda::ScaleModeForFilterMode(mode), 2) << mode;
}

}  // namespace

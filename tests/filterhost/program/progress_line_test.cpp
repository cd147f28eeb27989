// The progress line's text: fitted to the terminal's width (never wrapped), the least useful
// parts left out first, and no time left before the first frames have shown the real rate.
#include <gtest/gtest.h>

#include <string>

#include "filterhost/program/progress.h"

namespace {

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(ProgressLineText, FitsTheTerminalWidth) {
    struct Case {
        long long done, total;
        double seconds;
        int columns;
        const char* text;  // without the padding
    };
    const Case cases[] = {
        {500, 4567, 10.0, 200, "frame 500/4567  50.0 fps  81 s left"},
        {500, 4567, 10.0, 80, "frame 500/4567  50.0 fps  81 s left"},
        {500, 4567, 10.0, 36, "frame 500/4567  50.0 fps  81 s left"},
        {500, 4567, 10.0, 35, "frame 500/4567  81 s left"},  // the rate goes first
        {500, 4567, 10.0, 20, "frame 500/4567"},
        {500, 4567, 10.0, 12, "500/4567"},
        {123456789, 987654321, 10.0, 8, "1234567"},  // cut at last, never wrapped
        {500, -1, 10.0, 40, "frame 500  50.0 fps"},  // no total: no time left
        {500, -1, 10.0, 20, "frame 500  50.0 fps"},
        {3, 100, 0.5, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        const std::string line = filterhost::ProgressLineText(c.done, c.total, c.seconds, c.columns);
        EXPECT_EQ(Trimmed(line), c.text);
        EXPECT_LE(line.size(), static_cast<size_t>(c.columns > 1 ? c.columns - 1 : 0));
        // Padded to clear a longer line before it (up to 60 columns, or what the terminal has).
        EXPECT_EQ(line.size(), std::max(std::string(c.text).size(), std::min<size_t>(60, c.columns > 1 ? c.columns - 1 : 0)));
    }
}

TEST(ProgressLineText, NoTimeLeftBeforeTheFirstFramesAndSeconds) {
    using filterhost::kFramesBeforeEstimate;
    using filterhost::kSecondsBeforeEstimate;
    struct Case {
        long long done;
        double seconds;
        bool estimate;
    };
    const Case cases[] = {
        {1, 0.2, false},  // the first redraw: start-up costs in one frame
        {kFramesBeforeEstimate - 1, 60.0, false},
        {500, kSecondsBeforeEstimate - 0.1, false},
        {kFramesBeforeEstimate, kSecondsBeforeEstimate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " frames in " + std::to_string(c.seconds) + " s");
        const std::string line = filterhost::ProgressLineText(c.done, 1000, c.seconds, 80);
        EXPECT_EQ(line.find("left") != std::string::npos, c.estimate) << line;
    }
}

}  // namespace

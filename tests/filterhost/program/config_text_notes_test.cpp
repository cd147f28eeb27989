// Tetrafold's corner text as the plug-in reads it: filterhost notes what is not read as written,
// and nothing for the text hosts save (16 numbers) or shorter text that sets the first corners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filterhost/program/config_text_notes.h"

namespace {

using filterhost::UnreadCornerText;

// Checks UnreadCornerText and UnreadConfigText. UnreadCornerText returns an empty string when
// Tetrafold's corner text is read as written; otherwise it returns a note saying where reading
// stops, which number is clamped, or what is left unread. UnreadConfigText applies the same check
// to the quoted text of a filter's Config lines, and only for the Tetrafold descriptor, producing
// one prefixed note per line that needs one.
TEST(CornerText, ReadAsWrittenGivesNoNote) {
    for (const char* text : {"0 719 0 719 575 575 0 0 0 719 0 719 575 575 0 0", "", "  ", "-5 +7\t12\r\n",
                             "2147483647 -2147483648", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16   "})
        EXPECT_EQ(UnreadCornerText(text), "") << text;
}

TEST(CornerText, WhatIsNotReadIsSaid) {
    const struct {
        std::string text, note;
    } cases[] = {
        {"a b c", "reading stops at 'a b c' (corner 1 and those after it keep their values)"},
        {"1e3", "reading stops at 'e3' (read as far as '1'; the corners after it keep their values)"},
        {"10 20, 30", "reading stops at ', 30' (read as far as '20'; the corners after it keep their values)"},
        {"1 - 2", "reading stops at '- 2' (corner 2 and those after it keep their values)"},
        {"99999999999", "'99999999999' is read as 2147483647"},
        {"-3000000000", "'-3000000000' is read as -2147483648"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "'17' after the 16th corner is not read"},
        {std::string(260, ' ') + "1 2 3", "only its first 255 characters are read"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnreadCornerText(c.text), c.note) << c.text;
}

TEST(CornerText, OnlyTetrafoldsConfigIsLookedAt) {
    plugin_api::FilterDescriptor tetrafold{};
    tetrafold.name = "Tetrafold (v0.98)";
    plugin_api::FilterDescriptor other{};
    other.name = "Tonvista";
    // Only the first line yields a note. "1 2" reads as written, and the unclosed "Config(1" gives
    // nothing. The note starts with the filter's name and quotes the corner text.
    const std::vector<std::string> lines = {"Config(1,1,1,0x000000,\"1e3\")", "Config(1,1,1,0,\"1 2\")", "Config(1"};
    const std::vector<std::string> notes = filterhost::UnreadConfigText(tetrafold, lines);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("Tetrafold: the corner text \"1e3\" is not read as written: reading stops at 'e3'", 0), 0u)
        << notes[0];
    EXPECT_TRUE(filterhost::UnreadConfigText(other, lines).empty());
}

}  // namespace

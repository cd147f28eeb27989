// Plug-in texts (code page 1251) shown as UTF-8.
#include <gtest/gtest.h>

#include "filterhost/system/plugin_text.h"

namespace {

TEST(PluginText, ConvertsTheCodePageToUtf8) {
    const struct {
        std::string plugin, utf8;
    } cases[] = {
        {"", ""},
        {"Tonvista - Brgt(20) Dark(20)", "Tonvista - Brgt(20) Dark(20)"},
        {"Calmora ( normal, 5\xF5" "5  )", "Calmora ( normal, 5\xD1\x85" "5  )"},  // Cyrillic small ha
        {"\xC0\xFF", "\xD0\x90\xD1\x8F"},                                        // first and last letter
        {"\x80\xB9", "\xD0\x82\xE2\x84\x96"},                                     // two- and three-byte forms
        {std::string("a\0b", 3), std::string("a\0b", 3)},                         // the length, not a terminator
    };
    for (const auto& c : cases) EXPECT_EQ(filterhost::PluginTextToUtf8(c.plugin), c.utf8) << c.plugin;
}

TEST(PluginText, LongTextsConvertWhole) {
    // Longer than any working buffer: every byte arrives.
    std::string plugin, utf8;
    for (int i = 0; i < 1000; ++i) plugin += "x\xF5", utf8 += "x\xD1\x85";
    EXPECT_EQ(filterhost::PluginTextToUtf8(plugin), utf8);
}

}  // namespace

// The chain as -p NAME -c LINE lines: written so a shell (or the Windows C runtime) reads the
// same words back, and read back to the same filters; bad lines named by file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filterhost/program/chain_file.h"

namespace {

using filterhost::ChainLine;
using filterhost::FilterArgument;
using filterhost::ParseChain;
using filterhost::QuoteWord;
using filterhost::UsageError;

// Checks the chain-file text in both directions. ChainLine and QuoteWord write each filter as -p
// NAME -c LINE words, and ParseChain reads such text back into FilterArgument records; it uses the
// file name only to prefix its errors. The round-trip test feeds ChainLine's own output to
// ParseChain, so the two must agree on quoting. The other tests pin exact written forms, the lines
// ParseChain skips, and the UsageError messages for malformed lines.
TEST(ChainFile, LinesReadBackToTheSameFilters) {
    const std::vector<FilterArgument> filters = {
        {"calmora", {"Config(4, 2, 1)"}},
        {"Tonvista", {}},
        {"C:\\plug ins\\My Filter.vdf", {"Config(\"a \\\"b\\\" $HOME `x` \\\\\", 3)", "Config(1)"}},
        {"./stamp.so", {"Config('single')"}},
    };
    std::string text;
    // Each filter ends in \n, so ParseChain sees one filter per line. The third filter carries two
    // config lines with quotes, a $, a backtick and backslashes, and the fourth a single quote.
    for (const FilterArgument& f : filters) text += ChainLine(f) + "\n";
    const std::vector<FilterArgument> back = ParseChain(text, "chain.txt");
    ASSERT_EQ(back.size(), filters.size());
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(back[i].plugin, filters[i].plugin) << i;
        EXPECT_EQ(back[i].configLines, filters[i].configLines) << i;
    }
}

TEST(ChainFile, WritesWhatAShellPastes) {
    EXPECT_EQ(ChainLine({"calmora", {"Config(4, 2, 1)"}}), "-p calmora -c \"Config(4, 2, 1)\"");
    EXPECT_EQ(QuoteWord("Config(\"x\")"), "\"Config(\\\"x\\\")\"");
    EXPECT_EQ(QuoteWord("a$b"), "\"a\\$b\"");
    EXPECT_EQ(QuoteWord(""), "\"\"");
}

TEST(ChainFile, SkipsCommentsBlankLinesAndWindowsLineEnds) {
    // A \r\n ending, a # line, an empty line and a whitespace-only line give no filter. The long
    // forms --plugin and --config read like -p and -c, so exactly two filters come back.
    const auto filters = ParseChain("# set up in the dialogs\r\n\r\n-p calmora -c 'Config(4, 2, 1)'\r\n  \t\n--plugin x --config \"C(1)\"\n", "c");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].plugin, "calmora");
    EXPECT_EQ(filters[0].configLines, std::vector<std::string>{"Config(4, 2, 1)"});
    EXPECT_EQ(filters[1].configLines, std::vector<std::string>{"C(1)"});
}

TEST(ChainFile, BadLinesNameFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"-p calmora\n-c \"Config(1)\"\n", "c.txt:2: expected -p NAME first"},
        {"-p\n", "c.txt:1: expected -p NAME first"},
        {"-p calmora -c\n", "c.txt:1: expected -c LINE after -p NAME, found '-c'"},
        {"-p calmora --threads 2\n", "c.txt:1: expected -c LINE after -p NAME, found '--threads'"},
        {"\n-p calmora -c \"Config(1\n", "c.txt:2: a \" without its end"},
        {"-p 'calmora\n", "c.txt:1: a ' without its end"},
    };
    for (const auto& c : cases) {
        try {
            ParseChain(c.text, "c.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace

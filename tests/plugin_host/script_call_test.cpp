/*
 * Tests the script line parser and the matching of a parsed call against a filter's registered
 * functions. It checks what integers and strings parse to, and the ScriptError each malformed line
 * raises, saying where it went wrong. It also checks how name, argument count and argument types
 * choose one function table entry, or explain why none fits.
 */
#include "plugin_host/script_call.h"

#include <gtest/gtest.h>

namespace plugin_host {
namespace {

TEST(ScriptCall, ParsesIntegersAndStrings) {
    // Spaces around tokens and a closing semicolon are allowed; 0x1F gives 31, a leading plus is
    // dropped, and -2147483648 is the smallest value that still fits 32 bits.
    const ScriptCall call = ParseScriptCall(R"(  Config( 1, -2,0x1F, 0xff0000 , "a \"b\" \\c", +7, -2147483648, 0xFFFFFFFF);)");
    EXPECT_EQ(call.name, "Config");
    ASSERT_EQ(call.arguments.size(), 8u);
    const int32_t integers[] = {1, -2, 31, 0xFF0000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(call.arguments[i].isString);
        EXPECT_EQ(call.arguments[i].integer, integers[i]);
    }
    EXPECT_TRUE(call.arguments[4].isString);
    EXPECT_EQ(call.arguments[4].text, "a \"b\" \\c");
    EXPECT_EQ(call.arguments[5].integer, 7);
    EXPECT_EQ(call.arguments[6].integer, INT32_MIN);
    EXPECT_EQ(call.arguments[7].integer, -1);  // the bits of 0xFFFFFFFF
    // An empty argument list parses to no arguments rather than an error.
    EXPECT_TRUE(ParseScriptCall("Config()").arguments.empty());
}

TEST(ScriptCall, RejectsMalformedLinesSayingWhere) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Config(1, 2", "expected ',' or ')' after argument 2"},
        {"Config 1, 2)", "expected '(' after Config"},
        {"(1)", "expected a function name"},
        {"Config(1, , 3)", "argument 2: expected an integer or a string"},
        {"Config(1, 2x)", "argument 2: expected an integer, found '2x'"},
        {"Config(0x)", "argument 1: expected an integer, found '0x'"},
        {"Config(2147483648)", "argument 1: integer '2147483648' does not fit 32 bits"},
        {"Config(-2147483649)", "does not fit 32 bits"},
        {"Config(\"abc)", "argument 1: unterminated string"},
        {"Config(\"a\\n\")", "argument 1: unknown escape \\n"},
        {"Config(1) extra", "unexpected text after ')'"},
    };
    // Messages are matched as fragments, so a case may give only the part that matters, as the
    // -2147483649 line does.
    for (const auto& c : cases) {
        try {
            ParseScriptCall(c.line);
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << " -> " << e.what();
        }
    }
}

// A handler that does nothing; these tests only compare function table addresses.
void FILTER_CDECL NoHandler(plugin_api::ScriptInterpreter*, void*, plugin_api::ScriptArgument*, int) {}

TEST(ScriptCall, ChecksNameCountAndTypesAgainstTheSignature) {
    // After its leading character a signature has one letter per argument, i for an integer and s
    // for a string, so 0iiis takes three integers and a string; the table ends with an all-null
    // entry.
    const plugin_api::ScriptFunction functions[] = {{&NoHandler, "Config", "0iiis"}, {nullptr, nullptr, nullptr}};
    plugin_api::ScriptObject object{nullptr, functions, nullptr, nullptr};
    plugin_api::FilterDescriptor descriptor{};
    descriptor.name = "Test";
    descriptor.scriptObject = &object;
    // The match is a reference into the descriptor's own table, so its address identifies the
    // entry.
    EXPECT_EQ(&MatchScriptFunction(descriptor, ParseScriptCall("Config(1, 2, 3, \"x\")")), &functions[0]);
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Config(1, 2, 3)", "Config: expected 4 arguments, found 3"},
        {"Config(1, 2, 3, 4)", "argument 4: expected a string"},
        {"Config(1, \"2\", 3, \"x\")", "argument 2: expected an integer"},
        {"Setup(1, 2, 3, \"x\")", "unknown script function Setup (Test has Config)"},
    };
    for (const auto& c : cases) {
        try {
            MatchScriptFunction(descriptor, ParseScriptCall(c.line));
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << " -> " << e.what();
        }
    }
}

// With several entries of one name, the first whose count and types fit is picked, by count for
// Config(1, 2) and by type for Config("a").
TEST(ScriptCall, PicksTheSignatureThatFitsAmongSeveral) {
    const plugin_api::ScriptFunction functions[] = {
        {&NoHandler, "Config", "0i"}, {&NoHandler, "Config", "0ii"}, {&NoHandler, "Config", "0s"},
        {nullptr, nullptr, nullptr}};
    plugin_api::ScriptObject object{nullptr, functions, nullptr, nullptr};
    plugin_api::FilterDescriptor descriptor{};
    descriptor.name = "Test";
    descriptor.scriptObject = &object;
    EXPECT_EQ(&MatchScriptFunction(descriptor, ParseScriptCall("Config(1)")), &functions[0]);
    EXPECT_EQ(&MatchScriptFunction(descriptor, ParseScriptCall("Config(1, 2)")), &functions[1]);
    EXPECT_EQ(&MatchScriptFunction(descriptor, ParseScriptCall("Config(\"a\")")), &functions[2]);
    // None fits: the first signature's complaint.
    try {
        MatchScriptFunction(descriptor, ParseScriptCall("Config(1, 2, 3)"));
        ADD_FAILURE() << "three arguments were accepted";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("expected 1 arguments, found 3"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace plugin_host

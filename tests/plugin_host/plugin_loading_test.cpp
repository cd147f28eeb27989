/*
 * Checks how the host finds and loads plug-ins and how a filter chain uses them. It covers lookup
 * by name in any case and refusal of files that are no filter modules or that the host cannot
 * host, with the reason in the message. It also covers a chain that names the filter in a bad
 * configuration line and passes each filter's output on as the next one's input.
 */
#include <gtest/gtest.h>

#include "support/plugin_paths.h"
#include "plugin_host/filter_chain.h"
#include "plugin_host/plugin_library.h"
#include "plugin_host/script_call.h"

namespace plugin_host {
namespace {

TEST(PluginLoading, FindsPluginsByAnyCaseOfTheirName) {
    const std::string folder = FILTERS_PLUGIN_DIR;
    EXPECT_EQ(FindPlugin("tonvista", folder), PluginPath("Tonvista"));
    EXPECT_EQ(FindPlugin("TONVISTA", folder), PluginPath("Tonvista"));
    // A name that is already a plug-in's path is returned as given, even with a folder that does
    // not hold it.
    EXPECT_EQ(FindPlugin(PluginPath("Tonvista"), "/nowhere"), PluginPath("Tonvista"));
    // An unknown name gives an empty string, not an exception.
    EXPECT_EQ(FindPlugin("nosuchfilter", folder), "");
}

TEST(PluginLoading, ReportsFilesThatAreNoPlugins) {
    EXPECT_THROW(PluginLibrary("/nonexistent/plugin" FILTERS_PLUGIN_SUFFIX), std::runtime_error);
    try {
        // A library of the platform: loadable, but without the entry points.
#if defined(_WIN32)
        PluginLibrary("kernel32.dll");
#else
        PluginLibrary(std::string(FILTERS_SYSTEM_LIBRARY));
#endif
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not a filter plug-in"), std::string::npos) << e.what();
    }
}

TEST(PluginLoading, RefusesModulesItCannotHost) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"fake_future_module", "needs host interface version 9 or later; this host has version 8"},
        {"fake_empty_module", "the plug-in registered no filter"},
    };
    for (const auto& c : cases) {
        try {
            // Both are built from fake_module.cpp, which registers nothing. The future one asks
            // for at least version 9, so it fails the version check first, while the empty one
            // passes it and fails for having no filter.
            PluginLibrary library(std::string(FAKE_MODULE_DIR) + "/" + c.file + FILTERS_PLUGIN_SUFFIX);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(FilterChainTest, BadConfigLineNamesTheFilterAndLeavesDefaults) {
    const std::vector<FilterRequest> bad = {{PluginPath("Tonvista"), {"Config(1, 2, 3)"}}};
    try {
        FilterChain chain(bad, 4, 4);
        ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Tonvista: Config: expected 8 arguments, found 3");
    }
    PluginLibrary library(PluginPath("Tonvista"));
    FilterInstance instance(library.filter(), 4, 4);
    // A string where the signature wants an integer is refused as well, and the settings are left
    // as they were, so the saved script still shows Tonvista's defaults.
    EXPECT_THROW(instance.Configure("Config(1, 2, 3, 4, 5, 6, 7, \"8\")"), ScriptError);
    EXPECT_EQ(instance.SaveScript(), "Config(20, 20, 50, 0, 0, 0, 0, 0)");
}

TEST(FilterChainTest, EachOutputFeedsTheNextFilter) {
    // 500 pixels of 40 and 500 of 200 stretch to 0 and 255; a second pass keeps them.
    Frame input(40, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) input.At(x, y) = y < 12 || (y == 12 && x < 20) ? 0x28282828u : 0xC8C8C8C8u;
    FilterChain chain({{PluginPath("Tonvista"), {}}, {PluginPath("Tonvista"), {"Config(0, 0, 100, 0, 0, 0, 0, 0)"}}},
                      40, 25);
    EXPECT_EQ(chain.outputWidth(), 40);
    chain.Start();
    const Frame& out = chain.Process(input, 0);
    EXPECT_EQ(out.At(0, 0), 0u);
    EXPECT_EQ(out.At(39, 24), 0xFFFFFFFFu);
    EXPECT_EQ(chain.instance(1).SaveScript(), "Config(0, 0, 100, 0, 0, 0, 0, 0)");
    chain.End();
}

}  // namespace
}  // namespace plugin_host

// The built Tonvista plug-in, loaded through the platform loader as the host loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"
#include "filters/tonvista/levels.h"

namespace {

class TonvistaPlugin : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so the plug-in is loaded again through the platform loader
    // before every TEST_F in this file.
    plugin_host::PluginLibrary library{PluginPath("Tonvista")};
};

TEST_F(TonvistaPlugin, RegistersOneVersion7Filter) {
    // The library must report 7 as its version and 4 as the lowest version it accepts.
    EXPECT_EQ(library.version(), 7);
    EXPECT_EQ(library.lowestVersion(), 4);
    ASSERT_EQ(library.filters().size(), 1u);
    EXPECT_EQ(library.filters()[0].descriptorSize, plugin_api::kDescriptorSizeV7);
    const plugin_api::FilterDescriptor& d = library.filter();
    EXPECT_STREQ(d.name, "Tonvista");
    EXPECT_STREQ(d.description, "Adjusts black-level white-level and colors");
    // One pointer plus eight 4-byte fields, matching the eight integers that Config takes (the
    // eight 'i' in its signature).
    EXPECT_EQ(d.instanceDataSize, static_cast<int>(sizeof(void*) + 8 * 4));
    EXPECT_NE(d.init, nullptr);
    EXPECT_NE(d.run, nullptr);
    EXPECT_EQ(d.param, nullptr);
    EXPECT_EQ(d.deinit, nullptr);
    // The test only requires start and end to be the same value, not that either is set.
    EXPECT_EQ(d.start, d.end);
    EXPECT_STREQ(d.scriptObject->functions[0].name, "Config");
    EXPECT_STREQ(d.scriptObject->functions[0].signature, "0iiiiiiii");
    // Only one script function is expected: the entry after Config must have no handler.
    EXPECT_EQ(d.scriptObject->functions[1].handler, nullptr);
}

// When the host refuses registration, init returns 1 and no version or lowest version is reported,
// shown as -1 for both.
TEST(TonvistaModule, RefusedRegistrationReturnsOneAndReportsNoVersion) {
    const auto refused = plugin_host::PluginLibrary::InitWithRefusingHost(PluginPath("Tonvista"));
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.version, -1);
    EXPECT_EQ(refused.lowestVersion, -1);
}

TEST_F(TonvistaPlugin, DefaultsAndReplayedLines) {
    plugin_host::FilterInstance instance(library.filter(), 8, 8);
    // A new instance starts at 20, 20, 50 and zeros, and Describe and SaveScript show the same
    // eight values in the same order.
    EXPECT_EQ(instance.Describe(), " - Brgt(20) Dark(20) Max(50) W(0) B(0) RGB(0,0,0)");
    EXPECT_EQ(instance.SaveScript(), "Config(20, 20, 50, 0, 0, 0, 0, 0)");
    const struct {
        const char* line;
        const char* describe;
    } cases[] = {
        {"Config(5, 7, 60, -3, 4, 10, -10, 2)", " - Brgt(5) Dark(7) Max(60) W(-3) B(4) RGB(10,-10,2)"},
        {"Config(250, 0, 100, 0, 0, 0, 0, 0)", " - Brgt(250) Dark(0) Max(100) W(0) B(0) RGB(0,0,0)"},
        {"Config(-2147483648, 2147483647, 0, 0, 0, 0, 0, 0)",
         " - Brgt(-2147483648) Dark(2147483647) Max(0) W(0) B(0) RGB(0,0,0)"},
    };
    // One instance is reused, so each line must overwrite all eight values; the int32 extremes
    // round-trip unclamped through both Describe and SaveScript.
    for (const auto& c : cases) {
        instance.Configure(c.line);
        EXPECT_EQ(instance.Describe(), c.describe);
        EXPECT_EQ(instance.SaveScript(), c.line);
    }
}

TEST_F(TonvistaPlugin, SaveScriptStaysInsideAShortBuffer) {
    plugin_host::FilterInstance instance(library.filter(), 8, 8);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // A size of 10 leaves room for nine characters plus the terminator, so "Config(20" fits
    // exactly and the call still returns true; buffer[10] keeps its '#', so nothing is written
    // past the given size.
    EXPECT_TRUE(library.filter().saveScript(&instance.context(), &plugin_host::PluginHostFunctions(), buffer, 10));
    EXPECT_STREQ(buffer, "Config(20");
    EXPECT_EQ(buffer[10], '#');
}

TEST_F(TonvistaPlugin, RunCorrectsTheFrameTheHostGives) {
    std::mt19937 random(5);
    // Both pitches are wider than 37 * 4, so each row ends in padding the filter has to skip.
    plugin_host::Frame source(37, 21, 37 * 4 + 12), destination(37, 21, 37 * 4 + 4);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) source.At(x, y) = 0x40404040u + (static_cast<uint32_t>(random()) & 0x3F3F3F3Fu);
    plugin_host::FilterInstance instance(library.filter(), 37, 21);
    instance.Configure("Config(10, 30, 70, 2, -3, 5, 0, -5)");
    EXPECT_EQ(instance.Start(), 0);
    EXPECT_EQ(instance.Run(source, destination, 0), 0);
    EXPECT_EQ(instance.End(), 0);

    plugin_host::Frame expected(37, 21);
    // The expected frame comes from calling CorrectLevels directly, with the plain kernels and the
    // same eight values given to Config.
    tonvista::CorrectLevels({reinterpret_cast<const uint8_t*>(source.bitmap().data), 37, 21, source.pitch()},
                            reinterpret_cast<uint8_t*>(expected.bitmap().data), expected.pitch(),
                            {10, 30, 70, 2, -3, 5, 0, -5}, &tonvista::LevelKernelsFor(platform::CpuLevel::kPlain));
    EXPECT_EQ(destination.TopDown(), expected.TopDown());
    // The source must differ from the output, so a filter that only copied pixels would fail.
    EXPECT_NE(destination.TopDown(), source.TopDown());
}

}  // namespace

// The built Zudevararirer plug-in through our host's loader: registration, script,
// save line, summary and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "support/plugin_paths.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/frame.h"
#include "plugin_host/plugin_library.h"

namespace {

using tetrafold::TetrafoldSettings;

// The fixture loads the plug-in once for the whole suite into the shared static `library_`, and
// every test reads its descriptor from there. Tests must therefore never unload or replace it.
class TetrafoldPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = new plugin_host::PluginLibrary(PluginPath("Zudevararirer")); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    static const plugin_api::FilterDescriptor& Descriptor() { return library_->filter(); }

    // Each pixel gets a full 32-bit value from a seeded `mt19937`, so the same seed always gives
    // the same frame. The top byte is random as well, which lets the frame tests see whether the
    // renderer keeps or clears it.
    static plugin_host::Frame RandomFrame(int width, int height, unsigned seed) {
        plugin_host::Frame frame(width, height);
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) frame.At(x, y) = random();
        return frame;
    }

    static plugin_host::PluginLibrary* library_;
};
plugin_host::PluginLibrary* TetrafoldPlugin::library_ = nullptr;

// The library reports interface version 7 with 4 as the lowest. It registers exactly one filter
// with a V7-sized descriptor, and its script table holds `Config` followed by an entry whose
// handler and name are both null.
TEST_F(TetrafoldPlugin, RegistersOneVersion7Filter) {
    EXPECT_EQ(library_->version(), 7);
    EXPECT_EQ(library_->lowestVersion(), 4);
    ASSERT_EQ(library_->filters().size(), 1u);
    EXPECT_EQ(library_->filters().front().descriptorSize, plugin_api::kDescriptorSizeV7);
    const plugin_api::FilterDescriptor& d = Descriptor();
    EXPECT_STREQ(d.name, "Tetrafold (v0.98)");
    EXPECT_STREQ(d.description, "Map any quadrilateral to any quadrilateral");
    EXPECT_NE(d.maker, nullptr);
    // The instance data the host allocates is exactly one `TetrafoldSettings`, which is 108 bytes
    // on 32-bit x86.
    EXPECT_EQ(d.instanceDataSize, static_cast<int32_t>(sizeof(TetrafoldSettings)));
#if defined(__i386__)
    EXPECT_EQ(d.instanceDataSize, 108);
#endif
    EXPECT_TRUE(d.init && d.run && d.describe && d.start && d.end && d.saveScript);
    EXPECT_FALSE(d.deinit || d.param);
    ASSERT_NE(d.scriptObject, nullptr);
    const plugin_api::ScriptFunction* f = d.scriptObject->functions;
    EXPECT_STREQ(f[0].name, "Config");
    EXPECT_STREQ(f[0].signature, "0iiiis");
    EXPECT_EQ(f[1].handler, nullptr);
    EXPECT_EQ(f[1].name, nullptr);
    // With a host that refuses, init returns 1 and never writes the version out-values, so they
    // keep the -1 they started with.
    const auto refused = plugin_host::PluginLibrary::InitWithRefusingHost(PluginPath("Zudevararirer"));
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.version, -1);  // out-values untouched
    EXPECT_EQ(refused.lowestVersion, -1);
}

// A fresh instance selects the whole frame on both sides. For 720 x 576 the saved corners are 0
// 719 0 719 575 575 0 0, in the save order xD, xC, xA, xB, yD, yC, yA, yB. For a 33 x 1 frame
// every y is 0.
TEST_F(TetrafoldPlugin, NewInstanceSavesTheWholeFrame) {
    struct Case {
        int width, height;
        const char* line;
    } const cases[] = {
        {720, 576, "Config(1,1,1,0x000000,\"0 719 0 719 575 575 0 0 0 719 0 719 575 575 0 0\")"},
        {33, 1, "Config(1,1,1,0x000000,\"0 32 0 32 0 0 0 0 0 32 0 32 0 0 0 0\")"},
    };
    for (const Case& c : cases) {
        plugin_host::FilterInstance instance(Descriptor(), c.width, c.height);
        EXPECT_EQ(instance.SaveScript(), c.line);
        // The default line carries transform 1, so Describe names the projective mapping.
        EXPECT_EQ(instance.Describe(), " [Projective Mapping]");
        const TetrafoldSettings& s = instance.settings<TetrafoldSettings>();
        EXPECT_EQ(s.frameWidth, c.width);
        EXPECT_EQ(s.frameHeight, c.height);
        EXPECT_EQ(s.showSelection, 0);
    }
}

// The buffer is prefilled with '#' so any byte written at or past `length` shows. Length 0 must
// leave all 32 bytes alone. Length 10 keeps nine characters plus the terminator.
TEST_F(TetrafoldPlugin, SaveLineIsBoundedByTheBufferLength) {
    plugin_host::FilterInstance instance(Descriptor(), 720, 576);
    for (int length : {0, 1, 10}) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_TRUE(Descriptor().saveScript(&instance.context(), &plugin_host::PluginHostFunctions(), buffer, length));
        for (int i = length; i < 32; ++i) {
            ASSERT_EQ(buffer[i], '#') << "length " << length << " byte " << i;
        }
        if (length == 10) {
            EXPECT_STREQ(buffer, "Config(1,");
        }
    }
}

// The script colour is 0xRRGGBB, but the settings store the bytes swapped: 0x123456 becomes
// 0x563412. Saving swaps them back and prints six lowercase hex digits, so a replayed line saves
// identically. -1 keeps only its low 24 bits, 0xFFFFFF.
TEST_F(TetrafoldPlugin, FillColourRoundTrip) {
    struct Case {
        const char* argument;
        uint32_t colourReference;
        const char* saved;
    } const cases[] = {
        {"0xff0000", 0x0000FF, "0xff0000"},
        {"0x0000ff", 0xFF0000, "0x0000ff"},
        {"0x123456", 0x563412, "0x123456"},
        {"-1", 0xFFFFFF, "0xffffff"},  // the top byte is dropped
    };
    for (const Case& c : cases) {
        plugin_host::FilterInstance instance(Descriptor(), 8, 8);
        instance.Configure(std::string("Config(0,2,0,") + c.argument + ",\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\")");
        EXPECT_EQ(instance.settings<TetrafoldSettings>().fillColour, c.colourReference) << c.argument;
        const std::string line = instance.SaveScript();
        EXPECT_EQ(line, std::string("Config(0,2,0,") + c.saved + ",\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\")");
        plugin_host::FilterInstance replayed(Descriptor(), 8, 8);
        replayed.Configure(line);
        EXPECT_EQ(replayed.SaveScript(), line);
    }
}

// For a 100 x 50 frame the untouched corners keep their defaults 99 and 49. Parsing skips
// whitespace, accepts a leading '+', and clamps overflow to the int32 limits. It stops at the
// first token that does not start with a number: "12abc" still yields 12, then nothing more is
// read.
TEST_F(TetrafoldPlugin, CornerTextFillsCornersInSaveOrderUntilAConversionFails) {
    auto corners = [](const TetrafoldSettings& s) {
        return std::vector<int32_t>{s.xD1, s.xC1, s.xA1, s.xB1, s.yD1, s.yC1, s.yA1, s.yB1,
                                    s.xD2, s.xC2, s.xA2, s.xB2, s.yD2, s.yC2, s.yA2, s.yB2};
    };
    const std::vector<int32_t> defaults = {0, 99, 0, 99, 49, 49, 0, 0, 0, 99, 0, 99, 49, 49, 0, 0};
    // Characters 0..254 are read, so "12345" at 252..256 contributes only "123" at 252..254.
    const std::string longText = "5" + std::string(251, ' ') + "12345 6";  // "12345" starts at index 252
    struct Case {
        std::string text;
        std::vector<int32_t> expected;
    } const cases[] = {
        {"-1 -2 -3 -4 -5 -6 -7 -8 -9 -10", {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, 0, 99, 49, 49, 0, 0}},
        {"\t7\n 8   +9 x 10", {7, 8, 9, 99, 49, 49, 0, 0, 0, 99, 0, 99, 49, 49, 0, 0}},
        {"", defaults},
        {"12abc 13", {12, 99, 0, 99, 49, 49, 0, 0, 0, 99, 0, 99, 49, 49, 0, 0}},
        {"99999999999 -99999999999", {INT32_MAX, INT32_MIN, 0, 99, 49, 49, 0, 0, 0, 99, 0, 99, 49, 49, 0, 0}},
        // Only the first 255 characters are read: "12345" is cut to "123", "6" never seen.
        {longText, {5, 123, 0, 99, 49, 49, 0, 0, 0, 99, 0, 99, 49, 49, 0, 0}},
    };
    for (const Case& c : cases) {
        plugin_host::FilterInstance instance(Descriptor(), 100, 50);
        // Set before Configure so the test can show that the script leaves this field unchanged.
        instance.settings<TetrafoldSettings>().showSelection = 1;
        instance.Configure("Config(1,0,1,0,\"" + c.text + "\")");
        std::vector<int32_t> expected = c.expected;
        expected.resize(16);
        EXPECT_EQ(corners(instance.settings<TetrafoldSettings>()), expected) << c.text.substr(0, 40);
        EXPECT_EQ(instance.settings<TetrafoldSettings>().showSelection, 1);  // the script leaves it alone
        EXPECT_EQ(instance.settings<TetrafoldSettings>().frameWidth, 100);
    }
}

// A line saved from a 64 x 48 instance, replayed into a 320 x 240 one, reproduces the same line
// and the same settings bytes up to `showSelection`. The field the test set by hand survives.
TEST_F(TetrafoldPlugin, SavedLineRestoresSettingsInAFreshInstance) {
    plugin_host::FilterInstance first(Descriptor(), 64, 48);
    first.Configure("Config(0,2,0,0xa1b2c3,\"3 60 1 62 40 47 2 0 5 58 4 63 44 46 1 3\")");
    const std::string line = first.SaveScript();
    plugin_host::FilterInstance second(Descriptor(), 320, 240);
    second.settings<TetrafoldSettings>().showSelection = 1;
    second.Configure(line);
    EXPECT_EQ(second.SaveScript(), line);
    EXPECT_EQ(std::memcmp(&first.settings<TetrafoldSettings>(), &second.settings<TetrafoldSettings>(),
                          offsetof(TetrafoldSettings, showSelection)), 0);
    EXPECT_EQ(second.settings<TetrafoldSettings>().showSelection, 1);
}

// Transform 0, 1 and 2 have their own names; 3 and negative values both fall to " [Unknown
// Mapping]".
TEST_F(TetrafoldPlugin, DescribeNamesTheTransform) {
    const std::pair<int, const char*> cases[] = {
        {0, " [Biquadratic Mapping]"}, {1, " [Projective Mapping]"}, {2, " [Strange]"},
        {3, " [Unknown Mapping]"},     {-1, " [Unknown Mapping]"},
    };
    for (const auto& [transform, text] : cases) {
        plugin_host::FilterInstance instance(Descriptor(), 16, 16);
        instance.Configure("Config(1," + std::to_string(transform) + ",1,0,\"\")");
        EXPECT_EQ(instance.Describe(), text);
    }
}

// The data is filled with 0xAB first, so init must itself zero the colour and null both map
// pointers. Otherwise End would try to free garbage pointers. The corners come from the 20 x 10
// frame: 20 - 1 = 19 and 10 - 1 = 9.
TEST_F(TetrafoldPlugin, InitGivesMapsAndColourTheirZeroValuesOnDirtyData) {
    plugin_host::FilterInstance instance(Descriptor(), 20, 10);
    std::memset(instance.data(), 0xAB, sizeof(TetrafoldSettings));
    Descriptor().init(&instance.context(), &plugin_host::PluginHostFunctions());
    const TetrafoldSettings& s = instance.settings<TetrafoldSettings>();
    EXPECT_EQ(s.fillColour, 0u);
    EXPECT_EQ(s.mapX, nullptr);
    EXPECT_EQ(s.mapY, nullptr);
    EXPECT_EQ(s.xC2, 19);
    EXPECT_EQ(s.yC2, 9);
    EXPECT_EQ(instance.End(), 0);  // nothing stale to free
}

// Identity corners with nearest sampling must reproduce the source exactly, top byte included, on
// each of two Start/Run/End cycles. End must null `mapX` so the next cycle rebuilds and a repeated
// End frees nothing.
TEST_F(TetrafoldPlugin, RunsAcrossStartEndCycles) {
    const plugin_host::Frame source = RandomFrame(40, 30, 7);
    plugin_host::FilterInstance instance(Descriptor(), 40, 30);
    instance.Configure("Config(0,1,1,0,\"0 39 0 39 29 29 0 0 0 39 0 39 29 29 0 0\")");
    instance.Prepare(40, 30);
    for (int cycle = 0; cycle < 2; ++cycle) {
        EXPECT_EQ(instance.Start(), 0);
        plugin_host::Frame out(40, 30);
        EXPECT_EQ(instance.Run(source, out, cycle), 0);
        EXPECT_EQ(out.TopDown(), source.TopDown());  // identity, nearest: top byte kept
        EXPECT_EQ(instance.End(), 0);
        EXPECT_EQ(instance.settings<TetrafoldSettings>().mapX, nullptr);
    }
    EXPECT_EQ(instance.End(), 0);  // a second End releases nothing twice
}

// Run builds its maps when Start was never called. After Start builds maps for 64 x 48, a 16 x 12
// frame is still run through corners describing 64 x 48, and identity corners leave that picture
// unmoved too.
TEST_F(TetrafoldPlugin, RunWithoutStartOrAfterASizeChangeBuildsMaps) {
    plugin_host::FilterInstance instance(Descriptor(), 64, 48);  // default corners for 64 x 48
    instance.Configure("Config(0,1,0,0,\"0 63 0 63 47 47 0 0 0 63 0 63 47 47 0 0\")");
    plugin_host::Frame out(64, 48);
    const plugin_host::Frame source = RandomFrame(64, 48, 8);
    EXPECT_EQ(instance.Run(source, out, 0), 0);  // no Start at all
    EXPECT_EQ(out.TopDown(), source.TopDown());
    instance.Prepare(64, 48);
    instance.Start();
    const plugin_host::Frame small = RandomFrame(16, 12, 9);  // maps are for 64 x 48
    plugin_host::Frame smallOut(16, 12);
    EXPECT_EQ(instance.Run(small, smallOut, 1), 0);
    // The corners still describe 64 x 48: column j of the output shows input column j.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // Memory row k maps to input row k scaled by 47/47, so the picture is unmoved.
            ASSERT_EQ(smallOut.At(x, y), small.At(x, y)) << x << "," << y;
        }
    instance.End();
}

// Output column 31 reads input column 62, since 62 / 31 = 2. The fill pixel equals the script
// argument 0xff0000, not the byte-swapped stored value 0x0000FF.
TEST_F(TetrafoldPlugin, MapsTheLeftHalfFromTheWholeWidth) {
    // Input columns 0..62 onto output columns 0..31: output column j shows input column 2j;
    // right of the output quadrilateral everything is the red fill colour.
    const int w = 64, h = 24;
    plugin_host::FilterInstance instance(Descriptor(), w, h);
    instance.Configure("Config(0,1,1,0xff0000,\"0 62 0 62 23 23 0 0 0 31 0 31 23 23 0 0\")");
    const plugin_host::Frame source = RandomFrame(w, h, 10);
    plugin_host::Frame out(w, h);
    instance.Prepare(w, h);
    instance.Start();
    instance.Run(source, out, 0);
    instance.End();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(out.At(x, y), x < 32 ? source.At(2 * x, y) : 0xFF0000u) << x << "," << y;
}

// A first argument of 2 and a transform of -3 both copy the source unchanged. The 0x55 prefill
// proves every pixel is written.
TEST_F(TetrafoldPlugin, UnknownModesAndSelectionView) {
    const plugin_host::Frame source = RandomFrame(32, 20, 11);
    for (const char* line : {"Config(2,1,1,0,\"5 20 3 30 19 17 0 2 1 30 0 31 19 19 0 0\")",
                             "Config(1,-3,1,0,\"5 20 3 30 19 17 0 2 1 30 0 31 19 19 0 0\")"}) {
        plugin_host::FilterInstance instance(Descriptor(), 32, 20);
        instance.Configure(line);
        plugin_host::Frame out(32, 20);
        out.Fill(0x55555555);
        instance.Start();
        instance.Run(source, out, 0);
        instance.End();
        EXPECT_EQ(out.TopDown(), source.TopDown()) << line;
    }
    plugin_host::FilterInstance instance(Descriptor(), 32, 20);
    // With the selection view on and default whole-frame corners, the outline runs along row 0 and
    // column 31. Interior pixels are the source with the top byte cleared, and this path builds no
    // maps, so `mapX` stays null.
    instance.settings<TetrafoldSettings>().showSelection = 1;  // only the dialog sets it
    plugin_host::Frame out(32, 20);
    instance.Run(source, out, 0);
    EXPECT_EQ(out.At(10, 0), 0xFF0000u);  // top edge of the whole-frame selection
    EXPECT_EQ(out.At(31, 7), 0xFF0000u);  // right edge
    EXPECT_EQ(out.At(10, 7), source.At(10, 7) & 0xFFFFFFu);
    EXPECT_EQ(instance.settings<TetrafoldSettings>().mapX, nullptr);
}

}  // namespace

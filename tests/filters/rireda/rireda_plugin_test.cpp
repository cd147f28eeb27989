// The built motion plug-in, loaded through the platform loader as the host loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "filters/rireda/settings.h"
#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace {

// Each test gets its own fixture, so the built library is loaded anew for every test and held for
// that test's lifetime.
class MotionPlugin : public ::testing::Test {
protected:
    plugin_host::PluginLibrary library{PluginPath("motion")};
};

// Pixels come from an mt19937 seeded with the given value, so one seed always gives the same frame
// and renders can be compared exactly.
plugin_host::Frame RandomFrame(int width, int height, uint32_t seed) {
    plugin_host::Frame frame(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.At(x, y) = random();
    return frame;
}

TEST_F(MotionPlugin, RegistersOneVersion8Filter) {
    EXPECT_EQ(library.version(), 8);
    EXPECT_EQ(library.lowestVersion(), 4);
    ASSERT_EQ(library.filters().size(), 1u);
    EXPECT_EQ(library.filters()[0].descriptorSize, plugin_api::kDescriptorSizeV8);
    const plugin_api::FilterDescriptor& d = library.filter();
    EXPECT_STREQ(d.name, "Rireda");
    EXPECT_STREQ(d.description, "Allows pans, zooms, and rotations to be applied to the video");
    // The size is 26 four-byte fields plus one pointer: 108 bytes in a 32-bit build, 112 in a
    // 64-bit one.
    EXPECT_EQ(d.instanceDataSize, static_cast<int>(26 * 4 + sizeof(void*)));  // 27 four-byte fields on Windows
    EXPECT_NE(d.init, nullptr);
    EXPECT_NE(d.run, nullptr);
    EXPECT_NE(d.param, nullptr);
    EXPECT_EQ(d.deinit, nullptr);
    EXPECT_NE(d.start, nullptr);
    // Start and end share one handler, so both host calls reach the same function.
    EXPECT_EQ(d.start, d.end);
    EXPECT_STREQ(d.scriptObject->functions[0].name, "Config");
    // Thirteen 'i' characters follow the leading 0, one for each of the thirteen numbers in a
    // Config line.
    EXPECT_STREQ(d.scriptObject->functions[0].signature, "0iiiiiiiiiiiii");
    EXPECT_EQ(d.scriptObject->functions[1].handler, nullptr);
    for (void* slot : d.version8Slots) EXPECT_EQ(slot, nullptr);
}

TEST(MotionModule, RefusedRegistrationReturnsOneAndReportsNoVersion) {
    const auto refused = plugin_host::PluginLibrary::InitWithRefusingHost(PluginPath("motion"));
    // A refused registration makes Init return 1, and both versions stay at -1, meaning none were
    // reported.
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.version, -1);
    EXPECT_EQ(refused.lowestVersion, -1);
}

TEST_F(MotionPlugin, DefaultsSaveLineAndReplay) {
    plugin_host::FilterInstance instance(library.filter(), 640, 480);
    auto& settings = instance.settings<rireda::MotionSettings>();
    // memcmp compares the whole structs, padding included, so both copies must be filled
    // identically.
    EXPECT_EQ(std::memcmp(&settings.current, &settings.saved, sizeof settings.current), 0);
    EXPECT_EQ(settings.current.endFrame, 100);
    EXPECT_EQ(instance.Describe(), " - Frames 0-100");
    const std::string defaults = "Config(640,480,0,0,0,0,0,100,100000,100000,0,0,2)";
    EXPECT_EQ(instance.SaveScript(), defaults);

    // Every thousandth a replayed line carries is saved again unchanged.
    const std::string line = "Config(800,600,-3,4,5,-6,10,20,5,-33333,-45500,999,7)";
    // Odd values such as a zoom of 5 or of -33333 are stored as given, so SaveScript can reproduce
    // the line character for character.
    instance.Configure(line);
    // Configure updates the saved copy along with the current one.
    EXPECT_EQ(std::memcmp(&settings.current, &settings.saved, sizeof settings.current), 0);
    EXPECT_EQ(settings.current.startX, -3);
    EXPECT_EQ(settings.current.endX, 4);
    EXPECT_EQ(settings.current.startY, 5);
    EXPECT_EQ(instance.SaveScript(), line);
    EXPECT_EQ(instance.Describe(), " - Frames 10-20");

    // Replaying the default line restores DefaultParameters exactly in both copies.
    instance.Configure(defaults);
    const rireda::MotionParameters expected = rireda::DefaultParameters();
    EXPECT_EQ(std::memcmp(&settings.current, &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(&settings.saved, &expected, sizeof expected), 0);
}

TEST_F(MotionPlugin, ParamSetsTheOutputSizeAndPitch) {
    plugin_host::FilterInstance instance(library.filter(), 320, 200);
    // The expected pitch is the width in bytes rounded up to a multiple of 16: 641 * 4 = 2564
    // becomes 2576, and 1 * 4 becomes 16.
    const struct {
        const char* line;
        int width, height, pitch;
    } cases[] = {
        {"Config(640,480,0,0,0,0,0,100,100000,100000,0,0,2)", 640, 480, 2560},
        {"Config(641,3,0,0,0,0,0,100,100000,100000,0,0,2)", 641, 3, 2576},
        {"Config(1,1,0,0,0,0,0,100,100000,100000,0,0,2)", 1, 1, 16},
        // A width whose bytes do not fit in 32 bits: no pitch, and the host computes no overflow.
        {"Config(2000000000,16,0,0,0,0,0,100,100000,100000,0,0,2)", 2000000000, 16, 0},
    };
    for (const auto& c : cases) {
        instance.Configure(c.line);
        // Prepare passes the 320x200 source size to Param, but the output size comes from the
        // Config line alone.
        const auto size = instance.Prepare(320, 200);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.pitch, c.pitch);
    }
}

TEST_F(MotionPlugin, RunRendersTheFrameItIsGiven) {
    plugin_host::FilterInstance instance(library.filter(), 64, 48);
    const plugin_host::Frame source = RandomFrame(64, 48, 3);
    instance.Configure("Config(64,48,0,0,0,0,0,100,100000,100000,0,0,2)");
    auto size = instance.Prepare(64, 48);
    plugin_host::Frame destination(size.width, size.height, size.pitch);
    EXPECT_EQ(instance.Start(), 0);
    EXPECT_EQ(instance.Run(source, destination, 5), 0);  // neutral: the source exactly
    EXPECT_EQ(destination.TopDown(), source.TopDown());

    instance.Configure("Config(32,24,0,0,0,0,10,20,150000,200000,0,45000,1)");
    size = instance.Prepare(64, 48);
    plugin_host::Frame cropped(size.width, size.height, size.pitch);
    EXPECT_EQ(instance.Run(source, cropped, 9), 0);  // outside: the middle of the source
    // The offsets 16 and 12 are half the size differences, (64 - 32) / 2 and (48 - 24) / 2, which
    // centres the crop.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(cropped.At(x, y), source.At(x + 16, y + 12));
    const auto passed = cropped.TopDown();
    // Frame 15 lies inside 10-20, so zoom and rotation apply and the picture must differ from the
    // crop.
    EXPECT_EQ(instance.Run(source, cropped, 15), 0);
    EXPECT_NE(cropped.TopDown(), passed);

    // A destination of another size than Param reported: rendered for its own size.
    plugin_host::Frame other(20, 10);
    // Param last reported 32x24, yet this 20x10 destination is filled for its own size.
    EXPECT_EQ(instance.Run(source, other, 15), 0);
    instance.Configure("Config(20,10,0,0,0,0,10,20,150000,200000,0,45000,1)");
    instance.Prepare(64, 48);
    plugin_host::Frame fitting(20, 10);
    EXPECT_EQ(instance.Run(source, fitting, 15), 0);
    // The reference comes from a Config line that names 20x10 outright, with the other settings
    // the same.
    EXPECT_EQ(other.TopDown(), fitting.TopDown());
    EXPECT_EQ(instance.End(), 0);
}

}  // namespace

// The built Calmora plug-in through our host's loader: registration, the instance
// record and its derivation, script, save line, summary, and Run on host bitmaps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "filters/calmora/settings.h"
#include "filters/calmora/smoothing.h"
#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/frame.h"
#include "plugin_host/plugin_library.h"

namespace {

using calmora::CalmoraSettings;

// Loads the built Calmora plug-in once for the whole suite through PluginLibrary and tests it as
// the host uses it. It covers registration, Init on a fresh instance, the Config script and the
// fields it derives in CalmoraSettings, the save line, the summary text, and Run on host frames.
// Run's output is compared with Expected, which calls the library's own Smooth at the plain CPU
// level with the same working parameters. These tests therefore check wiring, pitch and edge
// handling, not the smoothing arithmetic.
class CalmoraPlugin : public ::testing::Test {
protected:
    // One library serves the whole suite and is freed in TearDownTestSuite; every test uses its
    // single descriptor.
    static void SetUpTestSuite() { library_ = new plugin_host::PluginLibrary(PluginPath("Calmora")); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    static const plugin_api::FilterDescriptor& Descriptor() { return library_->filter(); }

    // A fixed seed per test makes failures repeat. Each colour channel lies between 0x50 and 0x6F,
    // and the top byte is random. A pitch of 0 leaves the Frame's default.
    static plugin_host::Frame RandomFrame(int width, int height, unsigned seed, int pitch = 0) {
        plugin_host::Frame frame(width, height, pitch);
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame.At(x, y) = (random() & 0xFF000000u) | (0x505050u + (random() & 0x1F1F1Fu));
        return frame;
    }

    /// What the smoothing gives for this frame and these settings, from the library itself.
    static plugin_host::Frame Expected(const plugin_host::Frame& source, const CalmoraSettings& s) {
        plugin_host::Frame out(source.width(), source.height());
        calmora::Smooth(source.bitmap().data, source.pitch(), out.bitmap().data, out.pitch(), source.width(),
                        source.height(), calmora::WorkingParameters(s), platform::CpuLevel::kPlain);
        return out;
    }

    static plugin_host::PluginLibrary* library_;
};
plugin_host::PluginLibrary* CalmoraPlugin::library_ = nullptr;

/// The working parameters of a record: t, s1, m (lanes 0-3), s2, r.
struct Derived {
    // All four lanes are copied, so == catches a stray value in any lane. In every case below, the
    // threshold sits in lane 0 only and the multiplier fills lanes 0 to 2.
    uint16_t threshold[4];
    uint64_t weightShift;
    uint16_t normMultiplier[4];
    uint64_t normShift;
    int32_t radius;
    bool operator==(const Derived&) const = default;
};

// Copies the derived fields out of the record so a case can compare them in one EXPECT_EQ and
// print them through the operator<< below.
Derived DerivedOf(const CalmoraSettings& s) {
    Derived d{};
    std::memcpy(d.threshold, s.threshold.lane, sizeof d.threshold);
    d.weightShift = s.weightShift;
    std::memcpy(d.normMultiplier, s.normMultiplier.lane, sizeof d.normMultiplier);
    d.normShift = s.normShift;
    d.radius = s.radius;
    return d;
}

std::ostream& operator<<(std::ostream& out, const Derived& d) {
    return out << "t " << d.threshold[0] << "," << d.threshold[1] << "," << d.threshold[2] << "," << d.threshold[3]
               << " s1 " << d.weightShift << " m " << d.normMultiplier[0] << "," << d.normMultiplier[1] << ","
               << d.normMultiplier[2] << "," << d.normMultiplier[3] << " s2 " << d.normShift << " r " << d.radius;
}

TEST_F(CalmoraPlugin, RegistersOneVersion8Filter) {
    // The module's Init reports version 8 and lowest version 4, and it registers exactly one
    // filter with the version 8 descriptor size.
    EXPECT_EQ(library_->version(), 8);
    EXPECT_EQ(library_->lowestVersion(), 4);
    ASSERT_EQ(library_->filters().size(), 1u);
    EXPECT_EQ(library_->filters().front().descriptorSize, plugin_api::kDescriptorSizeV8);
    const plugin_api::FilterDescriptor& d = Descriptor();
    EXPECT_STREQ(d.name, "Calmora");
    EXPECT_STREQ(d.description, "Swabbing an expressing on nonlinear feature without loss of clearness, version 2.5");
    ASSERT_NE(d.maker, nullptr);
    EXPECT_GT(std::strlen(d.maker), 0u);
    EXPECT_EQ(d.instanceDataSize, static_cast<int32_t>(sizeof(CalmoraSettings)));
#if defined(__i386__)
    // On 32-bit x86 the record size is pinned to 56 bytes as well as to the compiled sizeof.
    EXPECT_EQ(d.instanceDataSize, 56);
#endif
    EXPECT_TRUE(d.init && d.run && d.describe && d.saveScript);
    // Null deinit, param, start and end are expected, and every version 8 slot must be null too.
    EXPECT_FALSE(d.deinit || d.param || d.start || d.end);
    for (void* slot : d.version8Slots) EXPECT_EQ(slot, nullptr);
    ASSERT_NE(d.scriptObject, nullptr);
    const plugin_api::ScriptFunction* f = d.scriptObject->functions;
    EXPECT_STREQ(f[0].name, "Config");
    EXPECT_STREQ(f[0].signature, "0iii");
    EXPECT_NE(f[0].handler, nullptr);
    // The table holds one Config entry with signature 0iii, then an all-null entry that ends it.
    EXPECT_TRUE(f[1].handler == nullptr && f[1].name == nullptr && f[1].signature == nullptr);

    // With InitWithRefusingHost the module's Init returns 1 and leaves both version out-values at
    // -1.
    const auto refused = plugin_host::PluginLibrary::InitWithRefusingHost(PluginPath("Calmora"));
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.version, -1);  // out-values untouched
    EXPECT_EQ(refused.lowestVersion, -1);
}

TEST_F(CalmoraPlugin, FreshInstanceSmoothsAtTheDefaults) {
    plugin_host::FilterInstance instance(Descriptor(), 16, 16);
    std::memset(instance.data(), 0xAB, Descriptor().instanceDataSize);  // Init must not rely on zeroed data
    Descriptor().init(&instance.context(), &plugin_host::PluginHostFunctions());
    const CalmoraSettings& s = instance.settings<CalmoraSettings>();
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.diameter, 1);
    EXPECT_EQ(s.turbo, 0);
    EXPECT_EQ(s.showNoise, 0);
    EXPECT_EQ(s.dialogPreview, nullptr);
    // Level sets threshold 8 << level and weight shift level + 3, here 32 and 5. Diameter sets
    // radius diameter + 1 plus the multiplier and norm shift, here 2, 5 and 7.
    EXPECT_EQ(DerivedOf(s), (Derived{{32, 0, 0, 0}, 5, {5, 5, 5, 0}, 7, 2}));
    // The summary holds the level's word and the window size with a code-page letter between the
    // digits. It adds ", turbo" only when turbo is set.
    EXPECT_EQ(instance.Describe(), " ( normal, 5\xF5" "5  )");
    EXPECT_EQ(instance.SaveScript(), "Config(2, 1, 0)");
}

TEST_F(CalmoraPlugin, ScriptCallsDeriveAndAreSavedAndDescribed) {
    const std::string ha = "\xF5";
    struct Case {
        const char* line;
        Derived derived;
        const char* saved;
        std::string describe;
    } const cases[] = {
        {"Config(4, 2, 1)", {{128, 0, 0, 0}, 7, {21, 21, 21, 0}, 10, 3}, "Config(4, 2, 1)",
         " ( maximum, 7" + ha + "7 , turbo )"},
        {"Config(0, 0, 0)", {{8, 0, 0, 0}, 3, {7, 7, 7, 0}, 6, 1}, "Config(0, 0, 0)", " ( minimum, 3" + ha + "3  )"},
        {"Config(1, 1, 1)", {{16, 0, 0, 0}, 4, {5, 5, 5, 0}, 7, 2}, "Config(1, 1, 1)",
         " ( weakly, 5" + ha + "5 , turbo )"},
        {"Config(3, 0, 0)", {{64, 0, 0, 0}, 6, {7, 7, 7, 0}, 6, 1}, "Config(3, 0, 0)",
         " ( powerfully, 3" + ha + "3  )"},
        {"Config(2, 2, 0)", {{32, 0, 0, 0}, 5, {21, 21, 21, 0}, 10, 3}, "Config(2, 2, 0)",
         " ( normal, 7" + ha + "7  )"},
    };
    plugin_host::FilterInstance instance(Descriptor(), 8, 8);
    for (const Case& c : cases) {
        // The same instance is reconfigured case after case, so each line must set every derived
        // field whatever the previous line left.
        instance.Configure(c.line);
        EXPECT_EQ(DerivedOf(instance.settings<CalmoraSettings>()), c.derived) << c.line;
        EXPECT_EQ(instance.SaveScript(), c.saved);
        EXPECT_EQ(instance.Describe(), c.describe);
    }
}

TEST_F(CalmoraPlugin, OutOfRangeValuesAreKeptAndLeaveTheirParameters) {
    // Each case starts from Config(3, 2, 0): t 64, s1 6, m 21, s2 10, r 3.
    const Derived start{{64, 0, 0, 0}, 6, {21, 21, 21, 0}, 10, 3};
    const std::string ha = "\xF5";
    struct Case {
        const char* line;
        Derived derived;
        const char* saved;
        std::string describe;
    } const cases[] = {
        {"Config(7, 0, 0)", {{64, 0, 0, 0}, 6, {7, 7, 7, 0}, 6, 1}, "Config(7, 0, 0)", " ( 7, 3" + ha + "3  )"},
        {"Config(-1, 1, 0)", {{64, 0, 0, 0}, 6, {5, 5, 5, 0}, 7, 2}, "Config(-1, 1, 0)", " ( -1, 5" + ha + "5  )"},
        {"Config(0, 3, 0)", {{8, 0, 0, 0}, 3, {21, 21, 21, 0}, 10, 3}, "Config(0, 3, 0)", " ( minimum, 3  )"},
        {"Config(5, -2147483648, 2)", start, "Config(5, -2147483648, 2)", " ( 5, -2147483648 , turbo )"},
        {"Config(2147483647, 99, -1)", start, "Config(2147483647, 99, -1)", " ( 2147483647, 99 , turbo )"},
    };
    // A level such as 7 or -1 keeps the start threshold and weight shift. A diameter such as 3
    // keeps the radius, multiplier and norm shift. The raw values are still stored, saved, and
    // shown in the summary in place of the word or window size. Any nonzero turbo reads as turbo.
    for (const Case& c : cases) {
        plugin_host::FilterInstance instance(Descriptor(), 8, 8);
        instance.Configure("Config(3, 2, 0)");
        ASSERT_EQ(DerivedOf(instance.settings<CalmoraSettings>()), start);
        instance.Configure(c.line);
        EXPECT_EQ(DerivedOf(instance.settings<CalmoraSettings>()), c.derived) << c.line;
        EXPECT_EQ(instance.SaveScript(), c.saved);
        EXPECT_EQ(instance.Describe(), c.describe) << c.line;
        // The saved line must replay: a fresh instance configured from it saves the same line,
        // out-of-range values included.
        plugin_host::FilterInstance replayed(Descriptor(), 8, 8);
        replayed.Configure(instance.SaveScript());
        EXPECT_EQ(replayed.SaveScript(), c.saved);
    }
}

TEST_F(CalmoraPlugin, NoiseViewIsNeitherSavedNorTouchedByTheScript) {
    plugin_host::FilterInstance instance(Descriptor(), 8, 8);
    instance.settings<CalmoraSettings>().showNoise = 1;
    // Config has no argument for showNoise, so the script leaves the 1 set by hand, and the save
    // line omits it.
    instance.Configure("Config(1, 0, 1)");
    EXPECT_EQ(instance.settings<CalmoraSettings>().showNoise, 1);
    EXPECT_EQ(instance.SaveScript(), "Config(1, 0, 1)");
}

TEST_F(CalmoraPlugin, SaveLineStaysInsideTheHostsBuffer) {
    // "Config(2, 1, 0)" needs 16 bytes with its end; a shorter buffer gets an empty text
    // and a false result rather than a cut line that would not replay.
    plugin_host::FilterInstance instance(Descriptor(), 8, 8);
    for (int length : {0, 1, 10, 15, 16, 17}) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        // The buffer is longer than length, so the '#' fill shows that nothing is written past the
        // given length.
        const bool saved = Descriptor().saveScript(&instance.context(), &plugin_host::PluginHostFunctions(), buffer, length);
        EXPECT_EQ(saved, length >= 16) << length;
        for (int i = length; i < 32; ++i) ASSERT_EQ(buffer[i], '#') << "length " << length << " byte " << i;
        if (length >= 16) {
            EXPECT_STREQ(buffer, "Config(2, 1, 0)");
        } else if (length > 0) {
            // A short nonzero buffer gets only the terminating zero; with length 0 nothing is
            // written at all.
            EXPECT_EQ(buffer[0], '\0') << length;
        }
    }
}

TEST_F(CalmoraPlugin, RunSmoothsTheHostsBitmaps) {
    struct Case {
        int width, height;
        const char* line;
        bool showNoise;
    } const cases[] = {
        {97, 31, "Config(2, 1, 0)", false}, {97, 31, "Config(4, 2, 1)", true}, {64, 9, "Config(0, 0, 1)", false},
        {64, 9, "Config(3, 0, 0)", true},   {1, 1, "Config(4, 2, 0)", false},  {2, 40, "Config(2, 0, 0)", false},
        {40, 2, "Config(1, 2, 1)", true},   {33, 3, "Config(2, 0, 1)", true},
    };
    for (const Case& c : cases) {
        // The sizes include a single pixel, frames two pixels wide or two rows high, and others
        // narrower than the 7-by-7 window the summary names for diameter 2.
        const plugin_host::Frame source = RandomFrame(c.width, c.height, 3);
        plugin_host::FilterInstance instance(Descriptor(), c.width, c.height);
        instance.Configure(c.line);
        // showNoise is set after Configure because the script cannot set it. Expected reads it
        // from the same record.
        instance.settings<CalmoraSettings>().showNoise = c.showNoise;
        instance.Prepare(c.width, c.height);
        plugin_host::Frame out(c.width, c.height);
        ASSERT_EQ(instance.Run(source, out, 0), 0);
        EXPECT_EQ(out.TopDown(), Expected(source, instance.settings<CalmoraSettings>()).TopDown())
            << c.width << "x" << c.height << " " << c.line << (c.showNoise ? " noise" : "");
    }
}

TEST_F(CalmoraPlugin, ThreeByThreeWritesWithTheDestinationsOwnPitch) {
    // The destination rows are padded, the source rows are not (and the other way round).
    for (const auto& [sourcePitch, destinationPitch] : {std::pair{45 * 4, 45 * 4 + 36}, std::pair{45 * 4 + 20, 45 * 4}}) {
        const plugin_host::Frame source = RandomFrame(45, 12, 8, sourcePitch);
        plugin_host::FilterInstance instance(Descriptor(), 45, 12);
        instance.Configure("Config(2, 0, 0)");
        instance.Prepare(45, 12);
        plugin_host::Frame out(45, 12, destinationPitch);
        const auto* bytes = reinterpret_cast<uint8_t*>(out.bitmap().data);
        // Every destination byte starts as 0xA5, so any write into the padding past a row's 45
        // pixels shows up below.
        std::memset(out.bitmap().data, 0xA5, static_cast<size_t>(destinationPitch) * 12);
        ASSERT_EQ(instance.Run(source, out, 0), 0);
        EXPECT_EQ(out.TopDown(), Expected(source, instance.settings<CalmoraSettings>()).TopDown());
        for (int row = 0; row < 12; ++row)
            for (int i = 45 * 4; i < destinationPitch; ++i)
                ASSERT_EQ(bytes[row * destinationPitch + i], 0xA5) << "gap of memory row " << row;
    }
}

TEST_F(CalmoraPlugin, FramesWithoutRowsOrColumnsRunToNothing) {
    plugin_host::FilterInstance instance(Descriptor(), 4, 4);
    uint32_t sentinel[4] = {1, 2, 3, 4};
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}}) {
        plugin_api::FrameBitmap source{}, destination{};
        for (plugin_api::FrameBitmap* b : {&source, &destination}) {
            b->depth = 32;
            b->width = width;
            b->height = height;
        }
        source.data = sentinel;
        destination.data = nullptr;  // anything written would crash
        plugin_api::FilterContext context = instance.context();
        context.source = &source;
        context.destination = &destination;
        // Both a 3-by-3 line and a diameter 2 turbo line must return 0 without touching either
        // bitmap when the width or height is zero.
        for (const char* line : {"Config(2, 0, 0)", "Config(2, 2, 1)"}) {
            instance.Configure(line);
            EXPECT_EQ(Descriptor().run(&context, &plugin_host::PluginHostFunctions()), 0);
        }
    }
}

TEST_F(CalmoraPlugin, TopByteOfComputedPixelsPassesThroughInTheNormalView) {
    const plugin_host::Frame source = RandomFrame(50, 20, 12);
    plugin_host::FilterInstance instance(Descriptor(), 50, 20);
    instance.Configure("Config(4, 2, 0)");
    instance.Prepare(50, 20);
    plugin_host::Frame out(50, 20);
    instance.Run(source, out, 0);
    bool changed = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            // In the normal view each pixel's top byte is the source's while at least one colour
            // changes; in the noise view every top byte is 0.
            ASSERT_EQ(out.At(x, y) >> 24, source.At(x, y) >> 24) << x << "," << y;
            changed = changed || out.At(x, y) != source.At(x, y);
        }
    EXPECT_TRUE(changed);
    instance.settings<CalmoraSettings>().showNoise = 1;
    instance.Run(source, out, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(out.At(x, y) >> 24, 0u) << x << "," << y;
}

}  // namespace

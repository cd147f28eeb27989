// What each built plug-in registers when the host's loader loads it, as the video host would:
// one row per plug-in, every row held to the same checks.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "filters/calmora/settings.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "plugin_host/plugin_library.h"
#include "support/plugin_paths.h"

namespace {

// The callbacks a filter fills in; those it leaves out must be empty.
enum Callbacks : unsigned {
    kInit = 1 << 0,
    kDeinit = 1 << 1,
    kRun = 1 << 2,
    kParam = 1 << 3,
    kDescribe = 1 << 4,
    kStart = 1 << 5,
    kEnd = 1 << 6,
    kSaveScript = 1 << 7,
};

struct Registration {
    const char* deliverable;     ///< the file's name without its suffix
    const char* name;
    const char* description;
    int version, lowestVersion;
    int descriptorSize;          ///< as registered (72 and 88 bytes on 32-bit x86, asserted with the record)
    int32_t recordSize;          ///< instance data in this build
    int32_t recordSizeOn32Bit;   ///< instance data on the host's 32-bit x86
    unsigned callbacks;
    bool startIsEnd;             ///< one function serves both Start and End
    const char* scriptFunction;  ///< the one script function, and its signature
    const char* signature;
};

void PrintTo(const Registration& r, std::ostream* out) { *out << r.deliverable; }

const Registration kRegistrations[] = {
    {"Calmora", "Calmora", "Swabbing an expressing on nonlinear feature without loss of clearness, version 2.5", 8, 4,
     plugin_api::kDescriptorSizeV8, sizeof(calmora::CalmoraSettings), 56, kInit | kRun | kDescribe | kSaveScript, false, "Config", "0iii"},
    {"Zudevararirer", "Tetrafold (v0.98)", "Map any quadrilateral to any quadrilateral", 7, 4, plugin_api::kDescriptorSizeV7,
     sizeof(tetrafold::TetrafoldSettings), 108, kInit | kRun | kDescribe | kStart | kEnd | kSaveScript, false, "Config",
     "0iiiis"},
    // A pointer and eight settings.
    {"Tonvista", "Tonvista", "Adjusts black-level white-level and colors", 7, 4, plugin_api::kDescriptorSizeV7, sizeof(void*) + 8 * 4, 36,
     kInit | kRun | kDescribe | kStart | kEnd | kSaveScript, true, "Config", "0iiiiiiii"},
    // 26 four-byte fields and a pointer.
    {"motion", "Rireda", "Allows pans, zooms, and rotations to be applied to the video", 8, 4, plugin_api::kDescriptorSizeV8,
     26 * 4 + sizeof(void*), 108, kInit | kRun | kParam | kDescribe | kStart | kEnd | kSaveScript, true, "Config",
     "0iiiiiiiiiiiii"},
};

class PluginRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(PluginRegistration, RegistersOneFilterAsTheTableSays) {
    const Registration& r = GetParam();
    plugin_host::PluginLibrary library(PluginPath(r.deliverable));
    EXPECT_EQ(library.version(), r.version);
    EXPECT_EQ(library.lowestVersion(), r.lowestVersion);
    ASSERT_EQ(library.filters().size(), 1u);
    EXPECT_EQ(library.filters().front().descriptorSize, r.descriptorSize);

    const plugin_api::FilterDescriptor& d = library.filter();
    EXPECT_STREQ(d.name, r.name);
    EXPECT_STREQ(d.description, r.description);
    ASSERT_NE(d.maker, nullptr);
    EXPECT_GT(std::strlen(d.maker), 0u);
    EXPECT_EQ(d.instanceDataSize, r.recordSize);
#if defined(__i386__)
    EXPECT_EQ(d.instanceDataSize, r.recordSizeOn32Bit);
#endif

    const struct {
        unsigned flag;
        bool present;
        const char* name;
    } callbacks[] = {
        {kInit, d.init != nullptr, "init"},
        {kDeinit, d.deinit != nullptr, "deinit"},
        {kRun, d.run != nullptr, "run"},
        {kParam, d.param != nullptr, "param"},
        {kDescribe, d.describe != nullptr, "describe"},
        {kStart, d.start != nullptr, "start"},
        {kEnd, d.end != nullptr, "end"},
        {kSaveScript, d.saveScript != nullptr, "saveScript"},
    };
    for (const auto& c : callbacks) EXPECT_EQ(c.present, (r.callbacks & c.flag) != 0) << c.name;
    if (d.start != nullptr) {
        EXPECT_EQ(d.start == d.end, r.startIsEnd);
    }
    // A version-8 record ends with slots the plug-in leaves empty.
    if (r.version >= plugin_api::kInterfaceVersion8) {
        for (void* slot : d.version8Slots) EXPECT_EQ(slot, nullptr);
    }

    ASSERT_NE(d.scriptObject, nullptr);
    const plugin_api::ScriptFunction* f = d.scriptObject->functions;
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f[0].name, r.scriptFunction);
    EXPECT_STREQ(f[0].signature, r.signature);
    EXPECT_NE(f[0].handler, nullptr);
    // The function table ends with an empty entry.
    EXPECT_TRUE(f[1].handler == nullptr && f[1].name == nullptr && f[1].signature == nullptr);

    // A host that refuses the registration: the module entry returns 1 and leaves the
    // version values it was handed (-1) alone.
    const auto refused = plugin_host::PluginLibrary::InitWithRefusingHost(PluginPath(r.deliverable));
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.version, -1);
    EXPECT_EQ(refused.lowestVersion, -1);
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginRegistration, ::testing::ValuesIn(kRegistrations),
                         [](const ::testing::TestParamInfo<Registration>& info) { return info.param.deliverable; });

}  // namespace

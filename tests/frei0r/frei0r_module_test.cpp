// The frei0r modules through dlopen, against our host's FilterInstance driving the
// plug-in file with the same "Config" line: the bytes must be the same.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <pthread.h>

#include "frei0r_host.h"
#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/frame.h"
#include "plugin_host/plugin_library.h"

namespace frei0r_test {
namespace {

// FREI0R_MODULE_DIR is a macro naming the directory of the built modules.
std::string ModulePath(const std::string& name) { return std::string(FREI0R_MODULE_DIR) + "/" + name + ".so"; }

/// A frame whose four bytes all vary from pixel to pixel and from seed to seed.
Pixels Pattern(int width, int height, uint32_t seed) {
    Pixels pixels(static_cast<size_t>(width) * height);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Smooth gradients plus some noise, so smoothing and levels have work to do.
        state = state * 1664525u + 1013904223u;
        // Coordinates of pixel i in an unpadded, top-row-first frame.
        const uint32_t x = static_cast<uint32_t>(i % width), y = static_cast<uint32_t>(i / width);
        // The top 4 bits of the state, 0 to 15, are added to the first two bytes. The third byte
        // follows x * y plus three times the seed, and the seed also enters the second byte and
        // the start state.
        const uint32_t noise = state >> 28;
        pixels[i] = ((x * 5 + noise) & 0xFF) | (((y * 7 + noise + seed) & 0xFF) << 8) |
                    (((x * y + seed * 3) & 0xFF) << 16) | ((state >> 8) & 0xFF000000u);
    }
    return pixels;
}

/// What our host gives for one frame: the plug-in file, configured with `line`.
Pixels HostResult(const std::string& deliverable, const std::string& line, int width, int height,
                  const Pixels& input, int frameNumber, int* outputWidth = nullptr, int* outputHeight = nullptr) {
    // A fresh library and instance on every call: configured, prepared, started, run once and
    // ended, so nothing carries over between calls.
    plugin_host::PluginLibrary library(PluginPath(deliverable));
    plugin_host::FilterInstance instance(library.filter(), width, height);
    instance.Configure(line);
    // Prepare can give an output size other than the input, with its own pitch; the destination is
    // made to it, and the size goes back through the optional pointers.
    const plugin_host::FilterInstance::Size size = instance.Prepare(width, height);
    instance.Start();
    plugin_host::Frame source(width, height);
    // Input is given top row first, and TopDown returns the output in the same order for
    // comparison.
    source.LoadTopDown(input.data());
    plugin_host::Frame destination(size.width, size.height, size.pitch);
    instance.Run(source, destination, frameNumber);
    instance.End();
    if (outputWidth != nullptr) *outputWidth = size.width;
    if (outputHeight != nullptr) *outputHeight = size.height;
    return destination.TopDown();
}

// A frei0r module name, the plug-in file our host loads for it, and a Config line given to both.
struct FilterCase {
    const char* module;
    const char* deliverable;
    const char* line;
};

// Odd sizes on purpose: rows of no round length.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Tests index this array directly, so its order matters: entry 4 is a tetrafold line with a
// 0x3366ff fill.
const FilterCase kConfigCases[] = {
    {"calmora", "Calmora", "Config(2, 1, 0)"},
    {"calmora", "Calmora", "Config(4, 2, 1)"},
    {"tonvista", "Tonvista", "Config(5, 7, 60, -3, 4, 10, -10, 2)"},
    {"tetrafold", "Zudevararirer", "Config(1,1,1,0x000000,\"2 34 0 36 22 20 1 0 0 36 3 33 22 22 0 2\")"},
    {"tetrafold", "Zudevararirer", "Config(0,0,1,0x3366ff,\"3 30 0 36 20 18 2 0 0 36 5 30 22 22 0 4\")"},
    {"tetrafold", "Zudevararirer", "Config(1,2,0,0x00ff00,\"3 30 0 36 20 18 2 0 0 36 5 30 22 22 0 4\")"},
    {"rireda", "motion", "Config(37,23,5,-4,3,2,0,4,100000,150000,0,30000,2)"},
    {"rireda", "motion", "Config(37,23,2,2,-1,-1,0,4,50000,50000,0,0,7)"},
};

// Each module must report its name, the filter type, the BGRA8888 colour model and the frei0r
// major version. It needs at least two parameters, each with a name over 2 characters and an
// explanation over 10. Parameter 0 must be a string named Config, and a new instance must read
// back the given default line.
TEST(Frei0rModules, DescribeThemselvesForEditors) {
    const struct {
        const char* module;
        const char* defaultLine;
    } cases[] = {
        {"calmora", "Config(2, 1, 0)"},
        {"tonvista", "Config(20, 20, 50, 0, 0, 0, 0, 0)"},
        {"tetrafold", "Config(1,1,1,0x000000,\"0 36 0 36 22 22 0 0 0 36 0 36 22 22 0 0\")"},
        // The output size follows the frame.
        {"rireda", "Config(37,23,0,0,0,0,0,100,100000,100000,0,0,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        Frei0rModule module(ModulePath(c.module));
        f0r_plugin_info_t info{};
        module.getPluginInfo(&info);
        EXPECT_STREQ(info.name, c.module);
        EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
        EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_BGRA8888);
        EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
        ASSERT_GE(info.num_params, 2);
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t param{};
            module.getParamInfo(&param, i);
            ASSERT_NE(param.name, nullptr) << i;
            ASSERT_NE(param.explanation, nullptr) << i;
            EXPECT_GT(std::strlen(param.name), 2u) << i;
            EXPECT_GT(std::strlen(param.explanation), 10u) << param.name;
            EXPECT_TRUE(param.type >= F0R_PARAM_BOOL && param.type <= F0R_PARAM_STRING) << param.name;
        }
        f0r_param_info_t first{};
        module.getParamInfo(&first, 0);
        EXPECT_STREQ(first.name, "Config");
        EXPECT_EQ(first.type, F0R_PARAM_STRING);
        Frei0rInstance instance(module, kWidth, kHeight);
        EXPECT_EQ(instance.GetString(0), c.defaultLine);
    }
}

// For each line and three frames, the module's bytes must equal our host's for the same line and
// frame number. The line must read back unchanged, and the output must differ from the input.
TEST(Frei0rModules, ConfigLineGivesTheBytesOfOurHost) {
    for (const FilterCase& c : kConfigCases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.line);
        Frei0rModule module(ModulePath(c.module));
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, c.line);
        EXPECT_EQ(instance.GetString(0), c.line);
        for (int frame = 0; frame < 3; ++frame) {
            const Pixels input = Pattern(kWidth, kHeight, static_cast<uint32_t>(frame));
            // Time frame / 25 on the module side and frame number frame on the host side match at
            // 25 frames per second.
            const Pixels output = instance.Update(frame / 25.0, input);
            EXPECT_EQ(output, HostResult(c.deliverable, c.line, kWidth, kHeight, input, frame)) << "frame " << frame;
            EXPECT_NE(output, input) << "the filter did nothing";
        }
    }
}

// GStreamer makes an instance and then sets every parameter in order: the Config line, then
// each other parameter at its default. The line holds; a typed value other than its default,
// set in the same way, still applies on top of it (as ffmpeg's positional values do).
TEST(Frei0rModules, ConfigLineHoldsWhenEveryParameterFollowsAtItsDefault) {
    for (const FilterCase& c : kConfigCases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.line);
        Frei0rModule module(ModulePath(c.module));
        f0r_plugin_info_t info{};
        module.getPluginInfo(&info);
        Frei0rInstance instance(module, kWidth, kHeight);
        // Three doubles hold any typed value: a double, a position of two doubles or a colour of
        // three floats.
        std::vector<std::pair<int, std::array<double, 3>>> defaults;  // room for any value type
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t param{};
            module.getParamInfo(&param, i);
            // String parameters are skipped, so only typed values are read and rewritten.
            if (param.type == F0R_PARAM_STRING) continue;
            defaults.push_back({i, {}});
            instance.GetRaw(i, defaults.back().second.data());
        }
        instance.SetString(0, c.line);
        for (auto& [index, value] : defaults) instance.SetRaw(index, value.data());
        const Pixels input = Pattern(kWidth, kHeight, 3);
        // Defaults written after the line must not change the bytes or the line.
        EXPECT_EQ(instance.Update(0, input), HostResult(c.deliverable, c.line, kWidth, kHeight, input, 0));
        EXPECT_EQ(instance.GetString(0), c.line);
    }
    // Calmora's level at 1.0 among the defaults: the line, then the level on top.
    Frei0rModule module(ModulePath("calmora"));
    // One instance gets the line and then all four typed values, with level at 1.0; the other gets
    // the line and then level alone. Both must end with the same bytes and the same line.
    Frei0rInstance gstreamer(module, kWidth, kHeight), ffmpeg(module, kWidth, kHeight);
    // Defaults of parameters 1 to 4, read before anything is set.
    const double defaults[] = {gstreamer.GetDouble(1), gstreamer.GetDouble(2), gstreamer.GetDouble(3), gstreamer.GetDouble(4)};
    gstreamer.SetString(0, "Config(1, 2, 0)");
    for (int i = 1; i <= 4; ++i) gstreamer.SetDouble(i, i == 1 ? 1.0 : defaults[i - 1]);
    ffmpeg.SetString(0, "Config(1, 2, 0)");
    ffmpeg.SetDouble(1, 1.0);
    const Pixels input = Pattern(kWidth, kHeight, 4);
    EXPECT_EQ(gstreamer.Update(0, input), ffmpeg.Update(0, input));
    EXPECT_EQ(gstreamer.GetString(0), ffmpeg.GetString(0));
}

TEST(Frei0rModules, TypedParametersSetTheFilterSettings) {
    // Each write shows in the Config line, reads back, and gives the bytes of that line.
    const struct {
        const char* module;
        const char* deliverable;
        const char* parameter;
        double value;
        const char* line;
    } cases[] = {
        {"calmora", "Calmora", "level", 1.0, "Config(4, 1, 0)"},
        {"calmora", "Calmora", "level", 0.25, "Config(1, 1, 0)"},
        {"calmora", "Calmora", "diameter", 0.0, "Config(2, 0, 0)"},
        {"calmora", "Calmora", "turbo", 1.0, "Config(2, 1, 1)"},
        {"tonvista", "Tonvista", "bright", 0.05, "Config(5, 20, 50, 0, 0, 0, 0, 0)"},
        {"tonvista", "Tonvista", "max_gain", 1.0, "Config(20, 20, 100, 0, 0, 0, 0, 0)"},
        {"tonvista", "Tonvista", "white", 0.0, "Config(20, 20, 50, -50, 0, 0, 0, 0)"},
        {"tonvista", "Tonvista", "black", 0.6, "Config(20, 20, 50, 0, 10, 0, 0, 0)"},
        {"tonvista", "Tonvista", "blue", 1.0, "Config(20, 20, 50, 0, 0, 0, 0, 50)"},
        {"tonvista", "Tonvista", "dark", 7.0, "Config(20, 100, 50, 0, 0, 0, 0, 0)"},  // beyond 1: the top
        {"tetrafold", "Zudevararirer", "bilinear", 0.0,
         "Config(0,1,1,0x000000,\"0 36 0 36 22 22 0 0 0 36 0 36 22 22 0 0\")"},
        {"tetrafold", "Zudevararirer", "transform", 1.0,
         "Config(1,2,1,0x000000,\"0 36 0 36 22 22 0 0 0 36 0 36 22 22 0 0\")"},
        {"tetrafold", "Zudevararirer", "crop", 0.0,
         "Config(1,1,0,0x000000,\"0 36 0 36 22 22 0 0 0 36 0 36 22 22 0 0\")"},
        {"rireda", "motion", "filter_mode", 1.0, "Config(37,23,0,0,0,0,0,100,100000,100000,0,0,7)"},
        {"rireda", "motion", "start_zoom", 0.5, "Config(37,23,0,0,0,0,0,100,261000,100000,0,0,2)"},
        {"rireda", "motion", "end_zoom", 0.1, "Config(37,23,0,0,0,0,0,100,100000,60200,0,0,2)"},
        {"rireda", "motion", "start_rotation", 0.0, "Config(37,23,0,0,0,0,0,100,100000,100000,-360000,0,2)"},
        {"rireda", "motion", "end_rotation", 0.75, "Config(37,23,0,0,0,0,0,100,100000,100000,0,180000,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.parameter);
        Frei0rModule module(ModulePath(c.module));
        Frei0rInstance instance(module, kWidth, kHeight);
        f0r_plugin_info_t info{};
        module.getPluginInfo(&info);
        int index = -1;
        f0r_param_info_t param{};
        // Looks the parameter up by name, so the table does not depend on indices.
        for (int i = 0; i < info.num_params && index < 0; ++i) {
            module.getParamInfo(&param, i);
            if (std::string(param.name) == c.parameter) index = i;
        }
        ASSERT_GE(index, 0);
        instance.SetDouble(index, c.value);
        EXPECT_EQ(instance.GetString(0), c.line);
        EXPECT_EQ(instance.GetDouble(index), std::min(c.value, 1.0));
        const Pixels input = Pattern(kWidth, kHeight, 7);
        // Time 0.2 on the module side matches frame 5 on the host side at 25 per second.
        EXPECT_EQ(instance.Update(0.2, input), HostResult(c.deliverable, c.line, kWidth, kHeight, input, 5));
    }
}

// Parameter 1 of tetrafold is the fill colour. Writing (1.0, 0.4, 0.2) rewrites the colour field
// of the line as ff, 66 and 33, since 0.4 * 255 = 102 and 0.2 * 255 = 51; the other fields stay.
TEST(Frei0rModules, FillColourIsAColourParameter) {
    Frei0rModule module(ModulePath("tetrafold"));
    Frei0rInstance instance(module, kWidth, kHeight);
    instance.SetString(0, kConfigCases[4].line);
    EXPECT_EQ(instance.GetColour(1).r, 0x33 / 255.0f);  // 0xRRGGBB in the line
    instance.SetColour(1, {1.0f, 0.4f, 0.2f});
    const std::string line = "Config(0,0,1,0xff6633,\"3 30 0 36 20 18 2 0 0 36 5 30 22 22 0 4\")";
    EXPECT_EQ(instance.GetString(0), line);
    const f0r_param_color_t colour = instance.GetColour(1);
    EXPECT_EQ(colour.r, 1.0f);
    // Reading back gives the stored byte over 255, not the float that was written.
    EXPECT_EQ(colour.g, 0x66 / 255.0f);
    EXPECT_EQ(colour.b, 0x33 / 255.0f);
    const Pixels input = Pattern(kWidth, kHeight, 3);
    EXPECT_EQ(instance.Update(0, input), HostResult("Zudevararirer", line, kWidth, kHeight, input, 0));
}

// Writing one corner rewrites its numbers in the corner string. x is scaled by 36 and y by 22,
// then rounded and clamped to the frame. So (0.1, 0.9) becomes 3.6 and 19.8, stored as 4 and 20
// and read back as 4/36 and 20/22, and a y of -3 clamps to 0.
TEST(Frei0rModules, CornersArePositionsOverTheFrame) {
    // Parameters 6 to 13: input corners A, B, C, D, then output corners; 0 to 1 over columns 0 to 36, rows 0 to 22.
    const struct {
        int index;
        f0r_param_position_t position;
        const char* corners;
        f0r_param_position_t readBack;
    } cases[] = {
        {6, {0.5, 0.25}, "0 36 18 36 22 22 6 0 0 36 0 36 22 22 0 0", {0.5, 6 / 22.0}},
        {8, {0.9, 1.0}, "0 32 0 36 22 22 0 0 0 36 0 36 22 22 0 0", {32 / 36.0, 1.0}},
        {12, {0.75, -3.0}, "0 36 0 36 22 22 0 0 0 27 0 36 22 0 0 0", {0.75, 0.0}},
        {13, {0.1, 0.9}, "0 36 0 36 22 22 0 0 4 36 0 36 20 22 0 0", {4 / 36.0, 20 / 22.0}},
    };
    Frei0rModule module(ModulePath("tetrafold"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        Frei0rInstance instance(module, kWidth, kHeight);
        f0r_param_info_t param{};
        module.getParamInfo(&param, c.index);
        ASSERT_EQ(param.type, F0R_PARAM_POSITION);
        f0r_param_position_t position = c.position;
        instance.SetRaw(c.index, &position);
        const std::string line = std::string("Config(1,1,1,0x000000,\"") + c.corners + "\")";
        EXPECT_EQ(instance.GetString(0), line);
        f0r_param_position_t readBack{-1, -1};
        module.getParamValue(nullptr, &readBack, c.index);  // no instance: nothing read
        EXPECT_EQ(readBack.x, -1);
        instance.GetRaw(c.index, &readBack);
        EXPECT_DOUBLE_EQ(readBack.x, c.readBack.x);
        EXPECT_DOUBLE_EQ(readBack.y, c.readBack.y);
        const Pixels input = Pattern(kWidth, kHeight, 8);
        EXPECT_EQ(instance.Update(0, input), HostResult("Zudevararirer", line, kWidth, kHeight, input, 0));
    }
}

// show_noise, parameter 4, is not part of the Config line yet changes the output. Setting a line
// must leave it on, and turning it off restores the smoothed bytes.
TEST(Frei0rModules, ShowNoiseAppliesThoughNoConfigLineCarriesIt) {
    Frei0rModule module(ModulePath("calmora"));
    Frei0rInstance instance(module, kWidth, kHeight);
    const Pixels input = Pattern(kWidth, kHeight, 1);
    const Pixels smoothed = instance.Update(0, input);
    instance.SetDouble(4, 1.0);  // show_noise
    EXPECT_EQ(instance.GetDouble(4), 1.0);
    const Pixels noise = instance.Update(0.04, input);
    EXPECT_NE(noise, smoothed);
    instance.SetString(0, "Config(2, 1, 0)");  // a Config line leaves the view as it is
    EXPECT_EQ(instance.Update(0.08, input), noise);
    instance.SetDouble(4, 0.0);
    EXPECT_EQ(instance.Update(0.12, input), smoothed);
}

// Each malformed line is set three times after a good one. The good line must stay in effect and
// read back, and the refusal must reach stderr once, as a single line starting with the module
// name.
TEST(Frei0rModules, RefusedConfigLineKeepsTheSettingsAndIsReportedOnce) {
    const char* const badLines[] = {"Config(1, 2)", "Config(1, 2, \"x\")", "Nonsense", "", "Config(1, 2, 3"};
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        Frei0rModule module(ModulePath("calmora"));
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, "Config(4, 2, 1)");
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) instance.SetString(0, bad);  // MLT sets parameters again for each frame
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(instance.GetString(0), "Config(4, 2, 1)");
        // find returning 0 means the message starts the captured text.
        EXPECT_EQ(messages.find("calmora: Config line refused"), 0u) << messages;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        const Pixels input = Pattern(kWidth, kHeight, 2);
        EXPECT_EQ(instance.Update(0, input), HostResult("Calmora", "Config(4, 2, 1)", kWidth, kHeight, input, 0));
    }
    // A null string is no line at all: nothing happens.
    Frei0rModule module(ModulePath("tonvista"));
    Frei0rInstance instance(module, kWidth, kHeight);
    instance.SetString(0, "Config(1, 2, 3, 4, 5, 6, 7, 8)");
    // SetString always hands over a real string, so the null pointer goes through SetRaw.
    const char* none = nullptr;
    instance.SetRaw(0, &none);
    EXPECT_EQ(instance.GetString(0), "Config(1, 2, 3, 4, 5, 6, 7, 8)");
}

TEST(Frei0rModules, ParameterChangedBetweenFramesAppliesFromTheNextFrame) {
    // Tetrafold builds its maps in Start: a new transform must rebuild them.
    const std::string first = kConfigCases[4].line;
    const std::string second = "Config(0,1,1,0x3366ff,\"3 30 0 36 20 18 2 0 0 36 5 30 22 22 0 4\")";
    Frei0rModule module(ModulePath("tetrafold"));
    Frei0rInstance instance(module, kWidth, kHeight);
    instance.SetString(0, first);
    const Pixels input0 = Pattern(kWidth, kHeight, 10), input1 = Pattern(kWidth, kHeight, 11);
    EXPECT_EQ(instance.Update(0, input0), HostResult("Zudevararirer", first, kWidth, kHeight, input0, 0));
    instance.SetDouble(3, 0.5);  // transform: projective
    EXPECT_EQ(instance.GetString(0), second);
    EXPECT_EQ(instance.Update(0.04, input1), HostResult("Zudevararirer", second, kWidth, kHeight, input1, 1));
    instance.SetString(0, first);
    EXPECT_EQ(instance.Update(0.08, input0), HostResult("Zudevararirer", first, kWidth, kHeight, input0, 2));
}

// Rireda moves over frames 2 to 6: every frame number in 1 .. 7 gives other bytes.
const std::string kRiredaLine = "Config(37,23,6,-6,3,-2,2,6,100000,180000,0,45000,2)";

// Parameter 1 is the frame rate as text, and parameter 2 says whether time is in milliseconds. The
// frame number is time times rate, rounded to nearest: 0.159 s at 25 is 3.975 and gives 4, 67 ms
// at 30000/1001 is about 2.008 and gives 2, and 0.2 s at 29.97 is 5.994 and gives 6.
TEST(Frei0rModules, RiredaFrameNumberIsTimeTimesFrameRate) {
    const struct {
        const char* rate;
        bool milliseconds;
        double time;
        int frame;
    } cases[] = {
        {"25", false, 0.12, 3},          {"25", false, 0.159, 4},    {"25", true, 160.0, 4},
        {"30000/1001", false, 0.1001, 3}, {"30000/1001", true, 67, 2}, {"29.97", false, 0.2, 6},
        {"50", false, 0.1, 5},           {"25", false, 0.0, 0},
    };
    Frei0rModule module(ModulePath("rireda"));
    const Pixels input = Pattern(kWidth, kHeight, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " at " + std::to_string(c.time));
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, kRiredaLine);
        instance.SetString(1, c.rate);
        instance.SetDouble(2, c.milliseconds ? 1.0 : 0.0);
        EXPECT_EQ(instance.GetString(1), c.rate);
        EXPECT_EQ(instance.Update(c.time, input), HostResult("motion", kRiredaLine, kWidth, kHeight, input, c.frame));
    }
}

TEST(Frei0rModules, RiredaRefusesFrameRatesThatAreNoRates) {
    Frei0rModule module(ModulePath("rireda"));
    const Pixels input = Pattern(kWidth, kHeight, 4);
    for (const char* bad : {"0", "-25", "abc", "25fps", "30000/0", "1/", ""}) {
        SCOPED_TRACE(bad);
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, kRiredaLine);
        instance.SetString(1, "50");
        testing::internal::CaptureStderr();
        instance.SetString(1, bad);
        instance.SetString(1, bad);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages.find("rireda: frame rate refused"), 0u) << messages;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        EXPECT_EQ(instance.GetString(1), "50");
        EXPECT_EQ(instance.Update(0.1, input), HostResult("motion", kRiredaLine, kWidth, kHeight, input, 5));
    }
}

// By default a 640x480 Config size is ignored, and the output matches the frame-sized line. With
// keep_config_size on, the host's picture at the Config size is centred in the 37x23 frame. A
// 20x10 picture starts at column 8 and row 6 with black around it; a 51x40 picture loses 7 columns
// on each side.
TEST(Frei0rModules, RiredaRendersAtTheFrameSizeUnlessTheConfigSizeIsKept) {
    Frei0rModule module(ModulePath("rireda"));
    const Pixels input = Pattern(kWidth, kHeight, 5);
    const std::string line = "Config(640,480,6,-6,3,-2,2,6,100000,180000,0,45000,2)";
    {
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, line);
        EXPECT_EQ(instance.Update(0.12, input), HostResult("motion", kRiredaLine, kWidth, kHeight, input, 3));
    }
    // Kept: the Config size, centred; a smaller picture framed in black, a larger one cropped.
    const struct {
        int width, height;
    } sizes[] = {{20, 10}, {51, 40}, {37, 23}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::string sized = "Config(" + std::to_string(size.width) + "," + std::to_string(size.height) +
                                  ",6,-6,3,-2,2,6,100000,180000,0,45000,2)";
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, sized);
        instance.SetDouble(3, 1.0);  // keep_config_size
        EXPECT_EQ(instance.GetString(0), sized);
        int pictureWidth = 0, pictureHeight = 0;
        // Frame 4 matches time 0.16 at 25 per second; the host reports the picture size so the
        // picture can be placed.
        const Pixels picture = HostResult("motion", sized, kWidth, kHeight, input, 4, &pictureWidth, &pictureHeight);
        ASSERT_EQ(pictureWidth, size.width);
        const Pixels output = instance.Update(0.16, input);
        // Integer division of the size difference: (37 - 20) / 2 = 8, and for 51 wide (37 - 51) /
        // 2 = -7, which crops the picture's first 7 columns.
        const int left = (kWidth - size.width) / 2, top = (kHeight - size.height) / 2;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int px = x - left, py = y - top;
                const bool inside = px >= 0 && px < pictureWidth && py >= 0 && py < pictureHeight;
                // Outside the picture every byte is 0, the top byte included.
                const uint32_t expected = inside ? picture[static_cast<size_t>(py) * pictureWidth + px] : 0u;
                ASSERT_EQ(output[static_cast<size_t>(y) * kWidth + x], expected) << x << "," << y;
            }
        // Off again: back to the frame's size.
        instance.SetDouble(3, 0.0);
        EXPECT_EQ(instance.Update(0.12, input), HostResult("motion", kRiredaLine, kWidth, kHeight, input, 3));
    }
}

// With keep_config_size on, a Config size that is huge, 16385 wide, zero or negative makes the
// module return the input unchanged. This is reported once over two frames, and the zoom of 150000
// ensures any rendered frame would differ from the input.
TEST(Frei0rModules, RiredaKeptSizeOutOfRangePassesTheFrame) {
    Frei0rModule module(ModulePath("rireda"));
    const Pixels input = Pattern(kWidth, kHeight, 6);
    for (const char* size : {"2000000000,2000000000", "16385,8", "0,23", "37,-1"}) {
        SCOPED_TRACE(size);
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, std::string("Config(") + size + ",0,0,0,0,0,100,150000,150000,0,0,2)");  // zoomed: never the input
        instance.SetDouble(3, 1.0);  // keep_config_size
        testing::internal::CaptureStderr();
        const Pixels output = instance.Update(0, input);
        instance.Update(0.04, input);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(output, input);
        EXPECT_EQ(messages.find("rireda: frame passed unchanged: output size"), 0u) << messages;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        // Back to the frame's size: rendered again.
        instance.SetDouble(3, 0.0);
        EXPECT_NE(instance.Update(0.08, input), input);
    }
}

// Hosts run filters on worker threads whose stacks may be small (128 KiB is musl's default):
// a 1080p frame through every module on such a thread, at the level FILTERS_CPU chooses (ctest
// runs this once per level). Large tables belong in memory of their own, not on the stack.
TEST(Frei0rModules, RunsA1080pFrameOnA128KiBStack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own frames need more stack";
#else
    constexpr int kFullWidth = 1920, kFullHeight = 1080;
    const Pixels input = Pattern(kFullWidth, kFullHeight, 5);
    for (const char* name : {"calmora", "tonvista", "tetrafold", "rireda"}) {
        SCOPED_TRACE(name);
        Frei0rModule module(ModulePath(name));
        Frei0rInstance instance(module, kFullWidth, kFullHeight);
        // The thread gets pointers to the instance and the input and writes its result into the
        // job, which is read after the join.
        struct Job {
            Frei0rInstance* instance;
            const Pixels* input;
            Pixels output;
        } job{&instance, &input, {}};
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attributes,
                      [](void* argument) -> void* {
                          auto* j = static_cast<Job*>(argument);
                          j->output = j->instance->Update(0, *j->input);
                          return nullptr;
                      },
                      &job),
                  0);
        // Join before destroying the attributes and reading job.output.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        // The same bytes as on the main thread's stack.
        EXPECT_EQ(job.output, instance.Update(0, input));
    }
#endif
}

// f0r_construct must return null for a zero side or a side over 16384. 16384 itself is accepted;
// that instance is destroyed by hand because no Frei0rInstance owns it.
TEST(Frei0rModules, RefusesFramesWithoutPixelsOrBeyondTheFiltersRange) {
    Frei0rModule module(ModulePath("calmora"));
    EXPECT_EQ(module.construct(0, 10), nullptr);
    EXPECT_EQ(module.construct(10, 0), nullptr);
    EXPECT_EQ(module.construct(16385, 8), nullptr);  // kLargestFrameSide + 1
    EXPECT_EQ(module.construct(8, 16385), nullptr);
    f0r_instance_t largest = module.construct(16384, 2);
    EXPECT_NE(largest, nullptr);
    module.destruct(largest);
}

// Each job runs alone first and then all four at once, each thread with its own module object and
// instance. Every thread's outputs must match its lone run frame for frame.
TEST(Frei0rModules, InstancesRunAtOnceWithoutSharing) {
    // Each thread its own instance and settings; the results must be those of one at a time.
    struct Job {
        const char* module;
        const char* line;
    };
    const Job jobs[] = {{"calmora", "Config(4, 2, 1)"}, {"calmora", "Config(1, 0, 0)"},
                        {"rireda", "Config(37,23,6,-6,3,-2,2,6,100000,180000,0,45000,7)"},
                        {"tetrafold", kConfigCases[4].line}};
    constexpr int kFrames = 8;
    auto runJob = [](const Job& job) {
        Frei0rModule module(ModulePath(job.module));
        Frei0rInstance instance(module, kWidth, kHeight);
        instance.SetString(0, job.line);
        std::vector<Pixels> outputs;
        for (int frame = 0; frame < kFrames; ++frame)
            outputs.push_back(instance.Update(frame / 25.0, Pattern(kWidth, kHeight, static_cast<uint32_t>(frame))));
        return outputs;
    };
    // together is sized before the threads start, so each thread writes only its own element and
    // nothing is resized.
    std::vector<std::vector<Pixels>> alone, together(std::size(jobs));
    for (const Job& job : jobs) alone.push_back(runJob(job));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(jobs); ++i)
        threads.emplace_back([&, i] { together[i] = runJob(jobs[i]); });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < std::size(jobs); ++i) EXPECT_EQ(together[i], alone[i]) << jobs[i].line;
}

}  // namespace
}  // namespace frei0r_test

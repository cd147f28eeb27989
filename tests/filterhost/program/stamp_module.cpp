// A test filter: copies the frame and writes the frame number it was given into the top-left
// pixel, so the command-line tests can see which number each output frame was run with.
// Config(ms) makes each Run wait that long (a slow filter for the interruption tests);
// Config(ms, n) only the frames whose number is a multiple of n (frames of uneven cost);
// Config(ms, n, fail) makes Start (fail 1) or Run (fail 2) return 7, and a build with
// STAMP_INIT_RESULT set makes Init return that.
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin_api/filter_module.h"

namespace {

struct StampSettings {
    int32_t delayMilliseconds;
    int32_t delayEvery;  // 0 or 1: every frame
    int32_t failing;     // 1: Start fails, 2: Run fails
};

#ifndef STAMP_INIT_RESULT
#define STAMP_INIT_RESULT 0
#endif
constexpr int kFailure = 7;

int FILTER_CDECL Init(plugin_api::FilterContext*, const plugin_api::HostFunctions*) noexcept { return STAMP_INIT_RESULT; }
int FILTER_CDECL Start(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    return static_cast<const StampSettings*>(context->instanceData)->failing == 1 ? kFailure : 0;
}
int FILTER_CDECL End(plugin_api::FilterContext*, const plugin_api::HostFunctions*) noexcept { return 0; }

int FILTER_CDECL Run(const plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    const auto& settings = *static_cast<const StampSettings*>(context->instanceData);
    if (settings.failing == 2) return kFailure;
    const plugin_api::FrameBitmap& source = *context->source;
    const plugin_api::FrameBitmap& destination = *context->destination;
    for (int y = 0; y < source.height; ++y)
        std::memcpy(reinterpret_cast<char*>(destination.data) + static_cast<ptrdiff_t>(y) * destination.pitch,
                    reinterpret_cast<const char*>(source.data) + static_cast<ptrdiff_t>(y) * source.pitch,
                    static_cast<size_t>(source.width) * 4);
    if (source.width > 0 && source.height > 0)
        *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(destination.data) +
                                    static_cast<ptrdiff_t>(destination.height - 1) * destination.pitch) =
            context->frameState->currentSourceFrame;
    const int32_t every = settings.delayEvery > 1 ? settings.delayEvery : 1;
    if (settings.delayMilliseconds > 0 && context->frameState->currentSourceFrame % every == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(settings.delayMilliseconds));
    return 0;
}

void FILTER_CDECL ScriptConfig(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments, int) noexcept {
    static_cast<StampSettings*>(static_cast<plugin_api::FilterContext*>(context)->instanceData)->delayMilliseconds =
        arguments[0].AsInt();
}

void FILTER_CDECL ScriptConfigEvery(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments,
                                    int) noexcept {
    auto& settings = *static_cast<StampSettings*>(static_cast<plugin_api::FilterContext*>(context)->instanceData);
    settings.delayMilliseconds = arguments[0].AsInt();
    settings.delayEvery = arguments[1].AsInt();
}

void FILTER_CDECL ScriptConfigFailing(plugin_api::ScriptInterpreter* interpreter, void* context,
                                      plugin_api::ScriptArgument* arguments, int count) noexcept {
    ScriptConfigEvery(interpreter, context, arguments, count);
    static_cast<StampSettings*>(static_cast<plugin_api::FilterContext*>(context)->instanceData)->failing =
        arguments[2].AsInt();
}

const plugin_api::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0i"},
    {&ScriptConfigEvery, "Config", "0ii"},
    {&ScriptConfigFailing, "Config", "0iii"},
    {nullptr, nullptr, nullptr},
};
plugin_api::ScriptObject g_scriptObject{nullptr, kScriptFunctions, nullptr, nullptr};

plugin_api::FilterDescriptor g_descriptor{
    nullptr, nullptr, nullptr, "Frame stamp", "Writes the frame number into the top-left pixel", "tests", nullptr,
    sizeof(StampSettings), &Init, nullptr, &Run, nullptr, nullptr, nullptr, &Start, &End,
    &g_scriptObject, nullptr, {},
};

}  // namespace

FILTER_MODULE_ENTRY(g_descriptor, plugin_api::kDescriptorSizeV7, plugin_api::kInterfaceVersion7, [] {})

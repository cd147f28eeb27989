// The Rireda filter: module entry, descriptor, callbacks, script function and save line.
#include "plugin_api/filter_module.h"
#include "platform/threads/instance_pools.h"
#include "filters/rireda/pipeline.h"
#include "filters/rireda/rireda_dialog.h"
#include "filters/rireda/settings.h"

namespace rireda {

namespace {

MotionSettings& SettingsOf(const plugin_api::FilterContext* context) {
    return *static_cast<MotionSettings*>(context->instanceData);
}

int FILTER_CDECL Init(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    MotionSettings& s = SettingsOf(context);
    s.current = DefaultParameters();
    s.saved = s.current;
    return 0;
}

// A run's start or end: the instance's threads end (the next frame starts them again).
int FILTER_CDECL StartOrEnd(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    platform::EndInstancePool(context->instanceData);
    return 0;
}

int FILTER_CDECL Run(const plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    try {
        RenderFrame(SettingsOf(context).current, *context->source, *context->destination,
                    context->frameState->currentSourceFrame, platform::InstancePool(context->instanceData));
    } catch (...) {
        // Nothing in the pipeline throws; no exception may reach the host.
    }
    return 0;
}

int32_t FILTER_CDECL Param(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    const MotionParameters& p = SettingsOf(context).current;
    plugin_api::FrameBitmap& destination = *context->destination;
    destination.width = p.outputWidth;
    destination.height = p.outputHeight;
    destination.pitch = OutputPitch(p.outputWidth);
    return 1;
}

void FILTER_CDECL Describe(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* text) noexcept {
    FormatDescription(SettingsOf(context).current, text);
}

bool FILTER_CDECL SaveScript(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* buffer,
                             int length) noexcept {
    FormatSaveLine(SettingsOf(context).current, buffer, length);
    return true;
}

void FILTER_CDECL ScriptConfig(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments,
                               int) noexcept {
    MotionSettings& s = SettingsOf(static_cast<plugin_api::FilterContext*>(context));
    int32_t values[kScriptArgumentCount];
    for (int i = 0; i < kScriptArgumentCount; ++i) values[i] = arguments[i].AsInt();
    ApplyScriptArguments(values, s.current);
    s.saved = s.current;
}

const plugin_api::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iiiiiiiiiiiii"},
    {nullptr, nullptr, nullptr},
};
plugin_api::ScriptObject g_scriptObject{nullptr, kScriptFunctions, nullptr, nullptr};

plugin_api::FilterDescriptor g_descriptor{
    nullptr, nullptr, nullptr,
    "Rireda",
    "Allows pans, zooms, and rotations to be applied to the video",
    "The Rireda developers",
    nullptr,
    sizeof(MotionSettings),
    &Init,
    nullptr,  // deinit
    &Run,
    &Param,
    FILTER_CONFIGURE(Configure),
    &Describe,
    &StartOrEnd,
    &StartOrEnd,
    &g_scriptObject,
    &SaveScript,
    {},
};

}  // namespace
}  // namespace rireda

FILTER_MODULE_ENTRY(rireda::g_descriptor, plugin_api::kDescriptorSizeV8, plugin_api::kInterfaceVersion8, platform::EndAllInstancePools)

// The Tonvista filter: module entry, descriptor, settings, script line and summary.
#include <cstdio>

#include "plugin_api/filter_module.h"
#include "platform/threads/instance_pools.h"
#include "filters/tonvista/levels.h"
#include "filters/tonvista/settings.h"
#include "filters/tonvista/tonvista_dialog.h"

namespace tonvista {

namespace {

// The descriptor gives sizeof(TonvistaSettings) as the instance data size, and every callback
// reaches the settings only through this cast of instanceData.
TonvistaSettings& SettingsOf(const plugin_api::FilterContext* context) {
    return *static_cast<TonvistaSettings*>(context->instanceData);
}

// Defaults are 20, 20 and 50 for the first three fields and 0 for the five signed ones, the same
// values the dialog's reset buttons restore.
int FILTER_CDECL Init(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    TonvistaSettings& s = SettingsOf(context);
    s.bright = 20;
    s.dark = 20;
    s.maxGain = 50;
    s.white = s.black = s.red = s.green = s.blue = 0;
    return 0;
}

// A run's start or end: the instance's threads end (the next frame starts them again).
int FILTER_CDECL StartOrEnd(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    platform::EndInstancePool(context->instanceData);
    return 0;
}

int FILTER_CDECL Run(const plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    const plugin_api::FrameBitmap& source = *context->source;
    const plugin_api::FrameBitmap& destination = *context->destination;
    // Copies the eight fields in declaration order. The destination passes only its pointer and
    // pitch, because it has the source's width and height.
    const LevelSettings settings{s.bright, s.dark, s.maxGain, s.white, s.black, s.red, s.green, s.blue};
    // The worker pool is looked up by the instance data pointer, which is the same key StartOrEnd
    // ends.
    CorrectLevels({reinterpret_cast<const uint8_t*>(source.data), source.width, source.height, source.pitch},
                  reinterpret_cast<uint8_t*>(destination.data), destination.pitch, settings, nullptr,
                  platform::InstancePool(context->instanceData));
    return 0;
}

void FILTER_CDECL Describe(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* text) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    std::sprintf(text, " - Brgt(%i) Dark(%i) Max(%i) W(%i) B(%i) RGB(%i,%i,%i)", s.bright, s.dark, s.maxGain,
                 s.white, s.black, s.red, s.green, s.blue);
}

bool FILTER_CDECL SaveScript(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* buffer,
                             int length) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    // A length of zero or less writes nothing yet still reports success; a short buffer gets a
    // truncated, terminated line.
    if (length > 0)
        std::snprintf(buffer, static_cast<size_t>(length), "Config(%d, %d, %d, %d, %d, %d, %d, %d)", s.bright,
                      s.dark, s.maxGain, s.white, s.black, s.red, s.green, s.blue);
    return true;
}

void FILTER_CDECL ScriptConfig(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments,
                               int) noexcept {
    TonvistaSettings& s = SettingsOf(static_cast<plugin_api::FilterContext*>(context));
    // Same field order as the Config line SaveScript writes, so a saved line restores every field.
    int32_t* fields[] = {&s.bright, &s.dark, &s.maxGain, &s.white, &s.black, &s.red, &s.green, &s.blue};
    // Values are stored as given with no range check; the dialog's value boxes and 64-bit stepping
    // are written to cope with such values.
    for (int i = 0; i < 8; ++i) *fields[i] = arguments[i].AsInt();
}

const plugin_api::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iiiiiiii"},
    {nullptr, nullptr, nullptr},
};
plugin_api::ScriptObject g_scriptObject{nullptr, kScriptFunctions, nullptr, nullptr};

// StartOrEnd fills both the start and the end slot, so either event ends the instance's pool.
plugin_api::FilterDescriptor g_descriptor{
    nullptr, nullptr, nullptr,
    "Tonvista",
    "Adjusts black-level white-level and colors",
    "The Tonvista developers",
    nullptr,
    sizeof(TonvistaSettings),
    &Init,
    nullptr,  // deinit
    &Run,
    nullptr,  // no param: the destination has the source's size
    FILTER_CONFIGURE(Configure),
    &Describe,
    &StartOrEnd,
    &StartOrEnd,
    &g_scriptObject,
    &SaveScript,
    {},
};

}  // namespace
}  // namespace tonvista

FILTER_MODULE_ENTRY(tonvista::g_descriptor, plugin_api::kDescriptorSizeV7, plugin_api::kInterfaceVersion7, platform::EndAllInstancePools)

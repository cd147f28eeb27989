// The Tonvista filter: module entry, descriptor, settings, script line and summary.
#include <cstdio>

#include "host/filter_module.h"
#include "tonvista/levels.h"
#include "tonvista/settings.h"
#include "tonvista/tonvista_dialog.h"

namespace tonvista {

namespace {

// Every callback reads and writes the host's per-instance block through this cast; the descriptor
// sizes that block as sizeof(TonvistaSettings).
TonvistaSettings& SettingsOf(const host::FilterContext* context) {
    return *static_cast<TonvistaSettings*>(context->instanceData);
}

int FILTER_CDECL Init(host::FilterContext* context, const host::HostFunctions*) noexcept {
    TonvistaSettings& s = SettingsOf(context);
    // Defaults for a new instance are bright 20, dark 20 and maximum gain 50, with the white,
    // black and three colour offsets at zero.
    s.bright = 20;
    s.dark = 20;
    s.maxGain = 50;
    s.white = s.black = s.red = s.green = s.blue = 0;
    return 0;
}

// The descriptor uses this one no-op for both the start and the end callback.
int FILTER_CDECL StartOrEnd(host::FilterContext*, const host::HostFunctions*) noexcept { return 0; }

int FILTER_CDECL Run(const host::FilterContext* context, const host::HostFunctions*) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    const host::FrameBitmap& source = *context->source;
    const host::FrameBitmap& destination = *context->destination;
    // Braced initialisation fills LevelSettings by position, so this order has to match its
    // declared field order.
    const LevelSettings settings{s.bright, s.dark, s.maxGain, s.white, s.black, s.red, s.green, s.blue};
    // Only the source's width and height are passed, so the destination must be at least the
    // source's size; it keeps its own pitch.
    CorrectLevels({reinterpret_cast<const uint8_t*>(source.data), source.width, source.height, source.pitch},
                  reinterpret_cast<uint8_t*>(destination.data), destination.pitch, settings);
    return 0;
}

void FILTER_CDECL Describe(host::FilterContext* context, const host::HostFunctions*, char* text) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    std::sprintf(text, " - Brgt(%i) Dark(%i) Max(%i) W(%i) B(%i) RGB(%i,%i,%i)", s.bright, s.dark, s.maxGain,
                 s.white, s.black, s.red, s.green, s.blue);
}

bool FILTER_CDECL SaveScript(host::FilterContext* context, const host::HostFunctions*, char* buffer,
                             int length) noexcept {
    const TonvistaSettings& s = SettingsOf(context);
    // snprintf cuts the line to fit length, terminator included; with a length of zero or less
    // nothing is written, but the call still reports success.
    if (length > 0)
        std::snprintf(buffer, static_cast<size_t>(length), "Config(%d, %d, %d, %d, %d, %d, %d, %d)", s.bright,
                      s.dark, s.maxGain, s.white, s.black, s.red, s.green, s.blue);
    return true;
}

void FILTER_CDECL ScriptConfig(host::ScriptInterpreter*, void* context, host::ScriptArgument* arguments,
                               int) noexcept {
    TonvistaSettings& s = SettingsOf(static_cast<host::FilterContext*>(context));
    int32_t* fields[] = {&s.bright, &s.dark, &s.maxGain, &s.white, &s.black, &s.red, &s.green, &s.blue};
    // The eight arguments are stored in the same order SaveScript writes them, so a saved Config
    // line restores the same settings.
    for (int i = 0; i < 8; ++i) *fields[i] = arguments[i].AsInt();
}

const host::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iiiiiiii"},
    {nullptr, nullptr, nullptr},
};
host::ScriptObject g_scriptObject{nullptr, kScriptFunctions, nullptr, nullptr};

host::FilterDescriptor g_descriptor{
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

FILTER_MODULE_ENTRY(tonvista::g_descriptor, host::kDescriptorSizeV7, host::kInterfaceVersion7)

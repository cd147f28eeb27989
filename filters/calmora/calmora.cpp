// The Calmora plug-in: module entry, descriptor, callbacks, script function,
// save line and summary text.
#include <cstdio>
#include <cstring>

#include "filters/calmora/calmora_dialog.h"
#include "filters/calmora/settings.h"
#include "filters/calmora/smoothing.h"
#include "plugin_api/filter_interface.h"
#include "plugin_api/filter_module.h"
#include "platform/threads/instance_pools.h"

namespace calmora {
namespace {

CalmoraSettings& SettingsOf(const plugin_api::FilterContext* context) {
    return *static_cast<CalmoraSettings*>(context->instanceData);
}

int FILTER_CDECL Init(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    CalmoraSettings& s = SettingsOf(context);
    s.dialogPreview = nullptr;
    s.level = 2;
    s.diameter = 1;
    s.turbo = 0;
    s.showNoise = 0;
    // A fresh instance smooths with matching working parameters from its first frame.
    DeriveParameters(s);
    return 0;
}

int FILTER_CDECL Run(const plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    const plugin_api::FrameBitmap& source = *context->source;
    const plugin_api::FrameBitmap& destination = *context->destination;
    const int width = source.width, height = source.height;
    if (width <= 0 || height <= 0) return 0;
    // Each bitmap steps by its own pitch, so the host may hand over two differently padded bitmaps.
    const ptrdiff_t sourcePitch = 4 * static_cast<ptrdiff_t>(width) + source.modulo;
    const ptrdiff_t destinationPitch = 4 * static_cast<ptrdiff_t>(width) + destination.modulo;
    // The instance's threads (FILTERS_THREADS): without Start or End they end when idle.
    Smooth(source.data, sourcePitch, destination.data, destinationPitch, width, height,
           WorkingParameters(SettingsOf(context)), platform::InstancePool(context->instanceData));
    return 0;
}

void FILTER_CDECL Describe(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* text) noexcept {
    const CalmoraSettings& s = SettingsOf(context);
    // Values only a script can put outside the word tables are shown as numbers;
    // every nonzero turbo weights per channel, so it reads as turbo.
    char levelNumber[12], sizeNumber[12];
    const char* levelWord = LevelWord(s.level);
    const char* sizeWord = SizeWord(s.diameter);
    if (levelWord == nullptr) {
        std::snprintf(levelNumber, sizeof levelNumber, "%d", static_cast<int>(s.level));
        levelWord = levelNumber;
    }
    if (sizeWord == nullptr) {
        std::snprintf(sizeNumber, sizeof sizeNumber, "%d", static_cast<int>(s.diameter));
        sizeWord = sizeNumber;
    }
    // At most 4 + 11 + 2 + 11 + 1 + 7 + 2 characters: well inside the host's text buffer.
    std::sprintf(text, " ( %s, %s %s )", levelWord, sizeWord, s.turbo != 0 ? ", turbo" : "");
}

bool FILTER_CDECL SaveScript(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* buffer,
                             int length) noexcept {
    const CalmoraSettings& s = SettingsOf(context);
    if (buffer == nullptr || length <= 0) return false;
    const int needed = std::snprintf(buffer, static_cast<size_t>(length), "Config(%d, %d, %d)",
                                     static_cast<int>(s.level), static_cast<int>(s.diameter),
                                     static_cast<int>(s.turbo));
    if (needed < 0 || needed >= length) {
        // A cut line would not replay: leave the empty text and say so.
        buffer[0] = '\0';
        return false;
    }
    return true;
}

void FILTER_CDECL ScriptConfig(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments,
                               int argumentCount) noexcept {
    if (argumentCount < 3) return;
    CalmoraSettings& s = SettingsOf(static_cast<const plugin_api::FilterContext*>(context));
    s.level = arguments[0].AsInt();
    s.diameter = arguments[1].AsInt();
    s.turbo = arguments[2].AsInt();
    DeriveParameters(s);
}

const plugin_api::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iii"},
    {nullptr, nullptr, nullptr},
};

plugin_api::ScriptObject kScriptObject = {nullptr, kScriptFunctions, nullptr, nullptr};

plugin_api::FilterDescriptor kDescriptor = {
    nullptr,
    nullptr,
    nullptr,
    "Calmora",
    "Swabbing an expressing on nonlinear feature without loss of clearness, version 2.5",
    "The Calmora developers",
    nullptr,
    sizeof(CalmoraSettings),
    &Init,
    nullptr,
    &Run,
    nullptr,
    FILTER_CONFIGURE(Configure),
    &Describe,
    nullptr,
    nullptr,
    &kScriptObject,
    &SaveScript,
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace calmora

FILTER_MODULE_ENTRY(calmora::kDescriptor, plugin_api::kDescriptorSizeV8, plugin_api::kInterfaceVersion8, platform::EndAllInstancePools)

// Configure in the Windows build: dialog 101 of this module, owned by the host's window.
#include "filters/calmora/calmora_dialog.h"
#include "platform/dialog/win32_dialog.h"

namespace calmora {

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, plugin_api::WindowHandle parent) noexcept {
    CalmoraSettings& settings = *static_cast<CalmoraSettings*>(context->instanceData);
    try {
        dialog::Win32Runner runner(dialog::PluginModuleOf(context), 101, parent);
        return ConfigureSettings(settings, context->preview, runner);
    } catch (...) {
        return 1;
    }
}

}  // namespace calmora

// Configure in the Windows build: dialog 101 of this module, owned by the host's window.
#include "platform/dialog/win32_dialog.h"
#include "filters/tonvista/tonvista_dialog.h"

namespace tonvista {

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, plugin_api::WindowHandle parent) noexcept {
    TonvistaSettings& settings = *static_cast<TonvistaSettings*>(context->instanceData);
    try {
        dialog::Win32Runner runner(dialog::PluginModuleOf(context), 101, parent);
        dialog::Win32System system;
        return ConfigureSettings(settings, context->preview, runner, system);
    } catch (...) {
        return 1;
    }
}

}  // namespace tonvista

// Configure in the Windows build: dialog 101 of this module, owned by the host's window.
#include "filters/rireda/rireda_dialog.h"
#include "platform/dialog/win32_dialog.h"

namespace rireda {

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, plugin_api::WindowHandle parent) noexcept {
    MotionSettings& settings = *static_cast<MotionSettings*>(context->instanceData);
    try {
        dialog::Win32Runner runner(dialog::PluginModuleOf(context), 101, parent);
        return ConfigureSettings(settings, context->preview, runner);
    } catch (...) {
        return 1;  // as a cancel: the dialog procedure itself lets no exception out
    }
}

}  // namespace rireda

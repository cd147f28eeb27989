// Configure in the Windows build: dialog 101 of this module, owned by the host's window.
#include "platform/dialog/win32_dialog.h"
#include "filters/tetrafold/tetrafold_dialog.h"

namespace tetrafold {

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, plugin_api::WindowHandle parent) noexcept {
    TetrafoldSettings& settings = *static_cast<TetrafoldSettings*>(context->instanceData);
    // Without a source the frame size the corners were set up for stays.
    const int width = context->source != nullptr ? context->source->width : settings.frameWidth;
    const int height = context->source != nullptr ? context->source->height : settings.frameHeight;
    try {
        dialog::Win32Runner runner(dialog::PluginModuleOf(context), 101, parent);
        dialog::Win32System system;
        return ConfigureSettings(settings, width, height, context->preview, runner, system);
    } catch (...) {
        return 1;
    }
}

}  // namespace tetrafold

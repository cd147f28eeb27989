// Configure in the Windows build: Tetrafold's part of the shared shell (configure_shell.h).
#include "filters/tetrafold/tetrafold_dialog.h"
#include "platform/dialog/configure_shell.h"

namespace tetrafold {
namespace {

// The dialog takes the source's frame size and the system (help, colour chooser, swatch brush).
int ConfigureInstance(plugin_api::FilterContext& context, dialog::DialogRunner& runner,
                      dialog::SystemServices& system) {
    TetrafoldSettings& settings = *static_cast<TetrafoldSettings*>(context.instanceData);
    // Without a source the frame size the corners were set up for stays.
    const int width = context.source != nullptr ? context.source->width : settings.frameWidth;
    const int height = context.source != nullptr ? context.source->height : settings.frameHeight;
    return ConfigureSettings(settings, width, height, context.preview, runner, system);
}

}  // namespace

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*,
                           plugin_api::WindowHandle parent) noexcept {
    return dialog::RunConfigure(context, parent, &ConfigureInstance);
}

}  // namespace tetrafold

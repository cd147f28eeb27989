// Configure in the Windows build: Tonvista's part of the shared shell (configure_shell.h).
#include "filters/tonvista/tonvista_dialog.h"
#include "platform/dialog/configure_shell.h"

namespace tonvista {
namespace {

// The help button starts a program: the dialog takes the system.
int ConfigureInstance(plugin_api::FilterContext& context, dialog::DialogRunner& runner,
                      dialog::SystemServices& system) {
    return ConfigureSettings(*static_cast<TonvistaSettings*>(context.instanceData), context.preview, runner, system);
}

}  // namespace

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*,
                           plugin_api::WindowHandle parent) noexcept {
    return dialog::RunConfigure(context, parent, &ConfigureInstance);
}

}  // namespace tonvista

// Configure in the Windows build: Rireda's part of the shared shell (configure_shell.h).
#include "filters/rireda/rireda_dialog.h"
#include "platform/dialog/configure_shell.h"

namespace rireda {
namespace {

int ConfigureInstance(plugin_api::FilterContext& context, dialog::DialogRunner& runner, dialog::SystemServices&) {
    return ConfigureSettings(*static_cast<MotionSettings*>(context.instanceData), context.preview, runner);
}

}  // namespace

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*,
                           plugin_api::WindowHandle parent) noexcept {
    return dialog::RunConfigure(context, parent, &ConfigureInstance);
}

}  // namespace rireda

// Configure in the Windows build: Calmora's part of the shared shell (configure_shell.h).
#include "filters/calmora/calmora_dialog.h"
#include "platform/dialog/configure_shell.h"

namespace calmora {
namespace {

int ConfigureInstance(plugin_api::FilterContext& context, dialog::DialogRunner& runner, dialog::SystemServices&) {
    return ConfigureSettings(*static_cast<CalmoraSettings*>(context.instanceData), context.preview, runner);
}

}  // namespace

int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions*,
                           plugin_api::WindowHandle parent) noexcept {
    return dialog::RunConfigure(context, parent, &ConfigureInstance);
}

}  // namespace calmora

#include "platform/dialog/configure_shell.h"

#include "platform/dialog/dialog_resources.h"
#include "platform/dialog/win32_dialog.h"

namespace dialog {
namespace {

// The plug-in's own module handle, kept by the host in the descriptor's module record.
void* PluginModuleOf(const plugin_api::FilterContext* context) {
    return context && context->descriptor && context->descriptor->module ? context->descriptor->module->instanceHandle
                                                                         : nullptr;
}

}  // namespace

int RunConfigure(plugin_api::FilterContext* context, plugin_api::WindowHandle parent, ConfigureWork work) noexcept {
    try {
        Win32Runner runner(PluginModuleOf(context), IDD_SETTINGS, parent);
        Win32System system;
        return work(*context, runner, system);
    } catch (...) {
        return 1;  // as a cancel: the dialog procedure itself lets no exception out
    }
}

}  // namespace dialog

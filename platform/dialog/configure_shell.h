// The Configure callback's Windows side, shared by every plug-in: the settings dialog of the
// plug-in's own module, owned by the host's window, and no exception out to the host.
#pragma once

#include "plugin_api/filter_interface.h"
#include "platform/dialog/dialog_controls.h"

namespace dialog {

/// A filter's own part of Configure: takes its settings from `context` and runs its dialog's
/// decisions with `runner` (and `system`, if the dialog starts anything outside itself).
using ConfigureWork = int (*)(plugin_api::FilterContext& context, DialogRunner& runner, SystemServices& system);

/// Runs `work` on the settings dialog (template IDD_SETTINGS of the plug-in module `context`
/// belongs to), owned by `parent`, with the real system. Returns what `work` returns, or 1,
/// as a cancel, when it throws: nothing unwinds into the host.
int RunConfigure(plugin_api::FilterContext* context, plugin_api::WindowHandle parent, ConfigureWork work) noexcept;

}  // namespace dialog

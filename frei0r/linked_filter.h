// The filter of the plug-in code linked into this module, registered once.
#pragma once

#include "plugin_api/filter_interface.h"

namespace frei0r_module {

/// Calls the linked plug-in's module entry on first use and keeps the descriptor it
/// registers; later calls, from any thread, return the same descriptor.
const plugin_api::FilterDescriptor& LinkedFilter();

}  // namespace frei0r_module

// Setting a chain up in the filters' own dialogs (Windows only): each dialog in chain order,
// on a real frame, with a live preview; a cancelled dialog leaves its filter as it was.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "plugin_host/frame.h"
#include "plugin_host/filter_chain.h"

namespace filterhost {

/// Runs filters 0 .. count-1 of `chain` on `frame` (as frame number `frameNumber`), each
/// started and ended around its one frame, with their current settings.
plugin_host::Frame RunFirstFilters(plugin_host::FilterChain& chain, size_t count, const plugin_host::Frame& frame, int frameNumber);

/// Opens filter `index`'s dialog, owned by `parent`, with a LivePreview of it on what the
/// filters before it make of `frame`. A nonzero result (a cancel) restores the instance
/// data from a copy taken before the dialog opened. Returns the dialog's result.
int ConfigureFilter(plugin_host::FilterChain& chain, size_t index, const plugin_host::Frame& frame, int frameNumber, HWND parent);

}  // namespace filterhost

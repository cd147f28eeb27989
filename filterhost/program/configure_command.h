// filterhost --configure: the filters' dialogs with a live preview (configure_command_win.cpp, over preview/);
// the Linux build has no dialogs and says where they are (configure_command_posix.cpp).
#pragma once

#include <vector>

#include "plugin_host/filter_chain.h"
#include "filterhost/program/command_line.h"

namespace filterhost {

/// Opens the dialogs `line` asks for (all, or --configure K's one) on frame --preview-frame of
/// INPUT and fills `configured` with every filter as given with its settings as one Config
/// line. Returns 0, or the exit status when there is nothing to configure with (2 natively).
int ConfigureChain(const CommandLine& line, const std::vector<plugin_host::FilterRequest>& requests,
                   std::vector<FilterArgument>& configured);

}  // namespace filterhost

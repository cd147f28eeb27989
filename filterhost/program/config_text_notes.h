// Config text that a plug-in reads otherwise than it is written. The plug-ins' reading stays
// as it is (saved Config lines must load the same for ever); filterhost tells the user instead.
#pragma once

#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace filterhost {

/// One note for each of `lines` (Config lines given to `filter`) whose text the plug-in does not
/// read as written; none when all read as written or the filter has no such text. Lines that
/// do not parse are left to the chain, which refuses them.
std::vector<std::string> UnreadConfigText(const plugin_api::FilterDescriptor& filter, const std::vector<std::string>& lines);

/// Tetrafold's corner text as its Config reads it: up to 16 whole numbers from the first 255
/// characters, each after optional blanks and a sign, stopping at the first other character
/// (the corners after it keep their values), each limited to 32 bits. "" when that reads all
/// of `text` as written, else what it does not read.
std::string UnreadCornerText(const std::string& text);

}  // namespace filterhost

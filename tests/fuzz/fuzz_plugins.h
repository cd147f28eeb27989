// The four built plug-ins, loaded once per fuzz process through the host's loader
// (as filterhost loads them), and what the targets share about driving them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "plugin_api/filter_interface.h"

namespace fuzz {

constexpr int kPluginCount = 4;
/// The filter of plug-in `index` (0 to 3: Calmora, Tonvista, Tetrafold, Rireda).
const plugin_api::FilterDescriptor& Plugin(int index);

/// Stops the process with a message libFuzzer reports as a finding (a crash).
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}

/// A "Config(...)" line for the filter's script function: `values` for its integer arguments
/// in order (0 past `count`), `text` for each string argument; so a target can set any
/// settings a script can.
std::string ConfigLine(const plugin_api::FilterDescriptor& filter, const int32_t* values, int count, const std::string& text);

}  // namespace fuzz

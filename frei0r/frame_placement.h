// Writing a filter's bottom-up output into a top-row-first frei0r frame.
#pragma once

#include <cstdint>

#include "plugin_host/frame.h"

namespace frei0r_module {

/// Copies `picture` into the width x height top-row-first `output`. A picture of
/// another size is centred (integer halves): cropped, or framed by black (all four bytes 0).
void PlaceCentred(const plugin_host::Frame& picture, uint32_t* output, int width, int height);

}  // namespace frei0r_module

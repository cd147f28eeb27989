// The Tonvista instance record.
#pragma once

#include <cstdint>

#include "plugin_api/filter_interface.h"

namespace tonvista {

/// The instance data the host allocates: nine 32-bit fields.
struct TonvistaSettings {
    plugin_api::PreviewControl* dialogPreview;  ///< set while the settings dialog is open
    int32_t bright, dark, maxGain, white, black, red, green, blue;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(TonvistaSettings) == 36, "TonvistaSettings is nine 32-bit fields");
#endif

}  // namespace tonvista

// What one frei0r module is: the filter it wraps, its typed parameters and the
// hooks a filter with frame numbers or its own output size needs. Each filter's
// file defines kModule; the shared entry points read it.
#pragma once

#include <span>

#include "plugin_api/filter_interface.h"

namespace frei0r_module {

class FilterSession;

/// A typed parameter (bool, double, colour or position as frei0r defines them) that
/// reads and writes the filter's instance data. The session replays the filter's own
/// save line after every write, so derived fields follow and the "Config" parameter
/// always shows the settings in use.
struct TypedParameter {
    const char* name;
    int type;  ///< F0R_PARAM_BOOL, _DOUBLE, _COLOR or _POSITION
    const char* explanation;
    void (*get)(const void* settings, void* value);
    void (*set)(void* settings, const void* value);
};

/// A setting that sizes the filter's output (frei0r keeps the frame's size).
struct OutputSizeSetting {
    void (*read)(const void* settings, int& width, int& height);
    void (*write)(void* settings, int width, int height);
};

struct Module {
    const char* name;         ///< frei0r name, also the file name
    const char* explanation;  ///< what an editor shows for the effect
    std::span<const TypedParameter> parameters;
    /// True when the filter reads frame numbers: the module then offers a frame-rate parameter.
    bool usesFrameNumbers = false;
    /// Set for a filter whose output size is a setting: the module then renders at the
    /// frame's size unless the user keeps the Config line's size.
    const OutputSizeSetting* outputSize = nullptr;
};

extern const Module kModule;

}  // namespace frei0r_module

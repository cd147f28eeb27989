// The module's parameters in frei0r's order: the "Config" line first, then the
// frame clock and the size choice where the filter needs them, then the filter's
// typed parameters. (ffmpeg sets parameters by position: the ones a command line
// needs most come first.)
#pragma once

#include <cstddef>

#include "frei0r/module.h"

namespace frei0r_module {

enum class ParameterKind { Config, FrameRate, TimeInMilliseconds, KeepConfigSize, Typed, None };

struct ParameterEntry {
    ParameterKind kind = ParameterKind::None;
    const char* name = nullptr;
    int type = 0;
    const char* explanation = nullptr;
    const TypedParameter* typed = nullptr;  ///< set for ParameterKind::Typed
};

int ParameterCount(const Module& module);
/// Bytes of a typed parameter's value as frei0r hands it over (a double, a colour, a position).
size_t TypedValueSize(int type);
/// The entry at `index`; kind None outside 0 .. ParameterCount - 1.
ParameterEntry ParameterAt(const Module& module, int index);

}  // namespace frei0r_module

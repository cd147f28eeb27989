// Typed frei0r parameters over integer fields of a filter's settings record.
// frei0r's doubles, bools and colour channels run from 0 to 1.
#pragma once

#include "frei0r/frei0r_api.h"

#include <cstdint>

#include "frei0r/module.h"

namespace frei0r_module {

/// low .. high as 0 .. 1; values outside the range (from a Config line) are shown at its ends.
double UnitFromInteger(int32_t value, int32_t low, int32_t high);
/// 0 .. 1 (limited to it; NaN as 0) to the nearest integer of low .. high.
int32_t IntegerFromUnit(double unit, int32_t low, int32_t high);
/// A colour reference (red in bits 0-7, blue in 16-23) and frei0r's colour.
f0r_param_color_t ColourFromReference(uint32_t reference);
uint32_t ReferenceFromColour(const f0r_param_color_t& colour);

/// An integer setting from `Low` to `High`, as a double.
template <class Settings, int32_t Settings::*Field, int32_t Low, int32_t High>
constexpr TypedParameter ScaledInteger(const char* name, const char* explanation) {
    return {name, F0R_PARAM_DOUBLE, explanation,
            [](const void* settings, void* value) {
                *static_cast<double*>(value) = UnitFromInteger(static_cast<const Settings*>(settings)->*Field, Low, High);
            },
            [](void* settings, const void* value) {
                static_cast<Settings*>(settings)->*Field = IntegerFromUnit(*static_cast<const double*>(value), Low, High);
            }};
}

/// An integer setting used as a flag (0 or 1), as a bool.
template <class Settings, int32_t Settings::*Field>
constexpr TypedParameter Flag(const char* name, const char* explanation) {
    return {name, F0R_PARAM_BOOL, explanation,
            [](const void* settings, void* value) {
                *static_cast<double*>(value) = static_cast<const Settings*>(settings)->*Field != 0 ? 1.0 : 0.0;
            },
            [](void* settings, const void* value) {
                static_cast<Settings*>(settings)->*Field = *static_cast<const double*>(value) >= 0.5 ? 1 : 0;
            }};
}

}  // namespace frei0r_module

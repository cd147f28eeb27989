// calmora.so: the Calmora smoothing filter.
#include "filters/calmora/settings.h"
#include "frei0r/typed_parameters.h"

namespace frei0r_module {
namespace {

using calmora::CalmoraSettings;

// Settings fields as frei0r parameters; the descriptions give how each host value maps to an
// integer range (level 0 to 4, diameter 0 to 2).
constexpr TypedParameter kParameters[] = {
    ScaledInteger<CalmoraSettings, &CalmoraSettings::level, 0, 4>(
        "level", "Strength of the smoothing, 0 to 4 (0, 0.25 ... 1)"),
    ScaledInteger<CalmoraSettings, &CalmoraSettings::diameter, 0, 2>(
        "diameter", "Window: 3x3 (0), 5x5 (0.5) or 7x7 (1)"),
    Flag<CalmoraSettings, &CalmoraSettings::turbo>("turbo", "Weigh each colour channel on its own"),
    Flag<CalmoraSettings, &CalmoraSettings::showNoise>("show_noise", "Show the noise removed instead of the picture"),
};

}  // namespace

// Ties the filter name and description to the parameter table above.
const Module kModule{"calmora", "Smooths noise while keeping edges sharp", kParameters};

}  // namespace frei0r_module

// tonvista.so: the Tonvista levels filter.
#include "frei0r/typed_parameters.h"
#include "filters/tonvista/settings.h"

namespace frei0r_module {
namespace {

using tonvista::TonvistaSettings;

// Each entry scales an integer setting onto frei0r's 0 to 1 double. For the four ranges from -50
// to 50, 0.5 stands for 0, which is why those explanations say 0.5 means none. The array order
// gives the frei0r indices: bright is 1 and blue is 8.
constexpr TypedParameter kParameters[] = {
    ScaledInteger<TonvistaSettings, &TonvistaSettings::bright, 0, 100>(
        "bright", "Share of each channel's brightest pixels taken as white, 0 to 10 percent"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::dark, 0, 100>(
        "dark", "Share of each channel's darkest pixels taken as black, 0 to 10 percent"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::maxGain, 0, 100>(
        "max_gain", "Limit of the stretch, 0 to 100 (higher stretches narrower ranges more)"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::white, -50, 50>(
        "white", "Moves the bright point down, -50 to 50 levels (0.5 = none)"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::black, -50, 50>(
        "black", "Moves the dark point up, -50 to 50 levels (0.5 = none)"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::red, -50, 50>(
        "red", "Colour temperature: narrows the red range, -50 to 50 levels (0.5 = none)"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::green, -50, 50>(
        "green", "Colour temperature: narrows the green range, -50 to 50 levels (0.5 = none)"),
    ScaledInteger<TonvistaSettings, &TonvistaSettings::blue, -50, 50>(
        "blue", "Colour temperature: narrows the blue range, -50 to 50 levels (0.5 = none)"),
};

}  // namespace

// Neither a frame clock nor an output size is set, so ParameterCount gives 1 + 8 = 9 parameters.
// Each frame is rendered with no frame-rate conversion involved.
const Module kModule{"tonvista", "Stretches each colour channel between its dark and bright points", kParameters};

}  // namespace frei0r_module

// tetrafold.so: the Tetrafold quadrilateral mapping filter.
#include "frei0r/typed_parameters.h"
#include "quadrilateral/tetrafold_settings.h"

namespace frei0r_module {
namespace {

using tetrafold::TetrafoldSettings;

constexpr TypedParameter kParameters[] = {
    {"fill_colour", F0R_PARAM_COLOR, "Colour outside the output quadrilateral when cropping",
     [](const void* settings, void* value) {
         *static_cast<f0r_param_color_t*>(value) =
             ColourFromReference(static_cast<const TetrafoldSettings*>(settings)->fillColour);
     },
     [](void* settings, const void* value) {
         static_cast<TetrafoldSettings*>(settings)->fillColour =
             ReferenceFromColour(*static_cast<const f0r_param_color_t*>(value));
     }},
    Flag<TetrafoldSettings, &TetrafoldSettings::interpolation>("bilinear",
                                                               "Bilinear interpolation (off: nearest neighbour)"),
    ScaledInteger<TetrafoldSettings, &TetrafoldSettings::transform, 0, 2>(
        "transform", "Mapping: biquadratic (0), projective (0.5) or strange (1)"),
    Flag<TetrafoldSettings, &TetrafoldSettings::forceCropping>(
        "crop", "Fill everything outside the output quadrilateral with the fill colour"),
    Flag<TetrafoldSettings, &TetrafoldSettings::showSelection>(
        "show_selection", "Show the input quadrilateral instead of the mapped picture"),
};

}  // namespace

const Module kModule{"tetrafold", "Maps any quadrilateral of the picture onto any other", kParameters};

}  // namespace frei0r_module

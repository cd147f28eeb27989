// tetrafold.so: the Tetrafold quadrilateral mapping filter.
#include "frei0r/typed_parameters.h"
#include "filters/tetrafold/tetrafold_settings.h"

namespace frei0r_module {
namespace {

using tetrafold::TetrafoldSettings;

/// A corner as a frei0r position: 0 to 1 over the frame's first to last column and row.
template <int32_t TetrafoldSettings::*X, int32_t TetrafoldSettings::*Y>
constexpr TypedParameter Corner(const char* name, const char* explanation) {
    // A corner is stored as integer pixel coordinates. The frei0r position is scaled over 0 ..
    // frameWidth - 1 and 0 .. frameHeight - 1, read from the same settings. This means the mapping
    // follows the frame size set into the instance.
    return {name, F0R_PARAM_POSITION, explanation,
            [](const void* settings, void* value) {
                // Both coordinates are read from one settings block and written as a single
                // position struct.
                const auto& s = *static_cast<const TetrafoldSettings*>(settings);
                *static_cast<f0r_param_position_t*>(value) = {UnitFromInteger(s.*X, 0, s.frameWidth - 1),
                                                              UnitFromInteger(s.*Y, 0, s.frameHeight - 1)};
            },
            [](void* settings, const void* value) {
                // After this set, the session replays the filter's own save line, so any fields
                // derived from the corners follow the new values.
                auto& s = *static_cast<TetrafoldSettings*>(settings);
                const auto& position = *static_cast<const f0r_param_position_t*>(value);
                // Each axis is converted back over the same range the getter uses. X and Y are
                // written independently from the two halves of the position.
                s.*X = IntegerFromUnit(position.x, 0, s.frameWidth - 1);
                s.*Y = IntegerFromUnit(position.y, 0, s.frameHeight - 1);
            }};
}

// With no frame clock and no output size, this module's indices are 0 for Config and 1 to 13 for
// these entries in order. fill_colour is index 1 and out_bottom_left is index 13, giving 14 in
// all. transform's integers 0 to 2 appear as 0, 0.5 and 1, as its explanation lists.
constexpr TypedParameter kParameters[] = {
    {"fill_colour", F0R_PARAM_COLOR, "Colour outside the output quadrilateral when cropping",
     [](const void* settings, void* value) {
         *static_cast<f0r_param_color_t*>(value) =
             ColourFromReference(static_cast<const TetrafoldSettings*>(settings)->fillColour);
     },
     [](void* settings, const void* value) {
         // The colour goes through the ReferenceFromColour and ColourFromReference helper pair,
         // one direction for set and one for get.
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
    Corner<&TetrafoldSettings::xA1, &TetrafoldSettings::yA1>("in_top_left", "Top left corner of the input quadrilateral"),
    Corner<&TetrafoldSettings::xB1, &TetrafoldSettings::yB1>("in_top_right", "Top right corner of the input quadrilateral"),
    Corner<&TetrafoldSettings::xC1, &TetrafoldSettings::yC1>("in_bottom_right",
                                                            "Bottom right corner of the input quadrilateral"),
    Corner<&TetrafoldSettings::xD1, &TetrafoldSettings::yD1>("in_bottom_left",
                                                            "Bottom left corner of the input quadrilateral"),
    Corner<&TetrafoldSettings::xA2, &TetrafoldSettings::yA2>("out_top_left", "Where the input's top left corner goes"),
    Corner<&TetrafoldSettings::xB2, &TetrafoldSettings::yB2>("out_top_right", "Where the input's top right corner goes"),
    Corner<&TetrafoldSettings::xC2, &TetrafoldSettings::yC2>("out_bottom_right",
                                                            "Where the input's bottom right corner goes"),
    Corner<&TetrafoldSettings::xD2, &TetrafoldSettings::yD2>("out_bottom_left",
                                                            "Where the input's bottom left corner goes"),
};

}  // namespace

// usesFrameNumbers and outputSize keep their defaults. As a result, frame_rate, time_in_ms and
// keep_config_size are not offered, and TakeConfigSize and SettingsChanged write no size into this
// filter's settings.
const Module kModule{"tetrafold", "Maps any quadrilateral of the picture onto any other", kParameters};

}  // namespace frei0r_module

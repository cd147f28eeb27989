// rireda.so: the Rireda pan, zoom and rotation filter. It reads frame numbers
// (from time x frame rate) and renders at the frame's size unless asked otherwise.
#include "frei0r/typed_parameters.h"
#include "filters/rireda/settings.h"

namespace frei0r_module {
namespace {

using rireda::MotionParameters;
using rireda::MotionSettings;

/// A zoom or rotation from `Low` to `High` as a double, in the whole thousandths a Config
/// line carries (so the replayed save line keeps the value exactly).
template <float MotionParameters::*Field, int32_t Low, int32_t High>
constexpr TypedParameter Real(const char* name, const char* explanation) {
    return {name, F0R_PARAM_DOUBLE, explanation,
            [](const void* settings, void* value) {
                const float real = static_cast<const MotionSettings*>(settings)->current.*Field;
                *static_cast<double*>(value) = UnitFromInteger(rireda::ThousandthsForSave(real), Low * 1000, High * 1000);
            },
            [](void* settings, const void* value) {
                const int32_t thousandths = IntegerFromUnit(*static_cast<const double*>(value), Low * 1000, High * 1000);
                static_cast<MotionSettings*>(settings)->current.*Field = rireda::RealFromThousandths(thousandths);
            }};
}

constexpr TypedParameter kParameters[] = {
    {"filter_mode", F0R_PARAM_DOUBLE,
     "Zoom resampling: nearest, bilinear, bicubic, precise bilinear, precise bicubic -0.75, -0.60, -1.00, "
     "Lanczos3 (0, 1/7 ... 1)",
     [](const void* settings, void* value) {
         *static_cast<double*>(value) = UnitFromInteger(static_cast<const MotionSettings*>(settings)->current.filterMode, 0, 7);
     },
     [](void* settings, const void* value) {
         static_cast<MotionSettings*>(settings)->current.filterMode =
             IntegerFromUnit(*static_cast<const double*>(value), 0, 7);
     }},
    Real<&MotionParameters::startZoom, 10, 512>("start_zoom", "Zoom at the range's first frame, 10 to 512 percent"),
    Real<&MotionParameters::endZoom, 10, 512>("end_zoom", "Zoom at the range's last frame, 10 to 512 percent"),
    Real<&MotionParameters::startRotation, -360, 360>("start_rotation",
                                                       "Rotation at the range's first frame, -360 to 360 degrees"),
    Real<&MotionParameters::endRotation, -360, 360>("end_rotation",
                                                     "Rotation at the range's last frame, -360 to 360 degrees"),
};

const OutputSizeSetting kOutputSize{
    [](const void* settings, int& width, int& height) {
        const auto& s = *static_cast<const MotionSettings*>(settings);
        width = s.current.outputWidth;
        height = s.current.outputHeight;
    },
    [](void* settings, int width, int height) {
        auto& s = *static_cast<MotionSettings*>(settings);
        s.current.outputWidth = s.saved.outputWidth = width;
        s.current.outputHeight = s.saved.outputHeight = height;
    }};

}  // namespace

const Module kModule{"rireda", "Pans, zooms and rotates over a range of frames", kParameters, true, &kOutputSize};

}  // namespace frei0r_module

// rireda.so: the Rireda pan, zoom and rotation filter. It reads frame numbers
// (from time x frame rate) and renders at the frame's size unless asked otherwise.
#include "frei0r/typed_parameters.h"
#include "motion/settings.h"

namespace frei0r_module {
namespace {

using motion::MotionSettings;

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

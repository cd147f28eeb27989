// The mode names, shared by the summary text and the settings dialog's lists.
#include "filters/tetrafold/tetrafold_settings.h"

namespace tetrafold {

const char* const kModeNames[5] = {"Nearest Neighbor", "Bilinear 2x2", "Biquadratic Mapping",
                                   "Projective Mapping", "Strange"};
const char* const kUnknownTransformName = "Unknown Mapping";

}  // namespace tetrafold

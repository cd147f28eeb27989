/*
 * Centres a filter's picture in a frei0r frame. When the sizes differ, the whole output is first
 * zeroed. Then only the overlapping rows and columns are copied, so a larger picture is cropped
 * evenly and a smaller one gets a black border.
 */
#include "frei0r/frame_placement.h"

#include <algorithm>
#include <cstring>

namespace frei0r_module {

void PlaceCentred(const plugin_host::Frame& picture, uint32_t* output, int width, int height) {
    const bool sameSize = picture.width() == width && picture.height() == height;
    if (!sameSize) std::fill(output, output + static_cast<size_t>(width) * height, 0u);
    // Output pixel (x, y) shows picture pixel (x - left, y - top).
    const int left = (width - picture.width()) / 2;
    const int top = (height - picture.height()) / 2;
    // Example: a 640-wide frame and a 720-wide picture give left = -40, firstX = 0 and endX = 640.
    // Each row is then copied from picture column 40.
    const int firstX = std::max(0, left);
    const int endX = std::min(width, left + picture.width());
    const int firstY = std::max(0, top);
    const int endY = std::min(height, top + picture.height());
    if (firstX >= endX) return;
    for (int y = firstY; y < endY; ++y)
        std::memcpy(output + static_cast<size_t>(y) * width + firstX, picture.Row(y - top) + (firstX - left),
                    static_cast<size_t>(endX - firstX) * 4);
}

}  // namespace frei0r_module

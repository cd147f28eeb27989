// Bitmaps for the frame scaler tests: pixels addressed in picture rows (row 0 is
// the last row in memory), with optional padding at the end of every row.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace frame_scaler::testing {

class TestBitmap {
public:
    TestBitmap(int width, int height, int padding = 0, uint32_t fill = 0)
        : width_(width), height_(height), stride_(width + padding),
          pixels_(static_cast<size_t>(stride_) * (height > 0 ? height : 1), fill) {
        bitmap_.data = pixels_.data();
        bitmap_.depth = 32;
        bitmap_.width = width;
        bitmap_.height = height;
        bitmap_.pitch = stride_ * 4;
        bitmap_.modulo = padding * 4;
    }

    uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(height_ - 1 - y) * stride_ + x]; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(height_ - 1 - y) * stride_ + x]; }
    /// Pixel at clamped coordinates: what clamp-to-edge shows outside the picture.
    uint32_t Clamped(int x, int y) const {
        x = x < 0 ? 0 : x >= width_ ? width_ - 1 : x;
        y = y < 0 ? 0 : y >= height_ ? height_ - 1 : y;
        return At(x, y);
    }
    void FillRandom(std::mt19937& random) {
        for (uint32_t& pixel : pixels_) pixel = static_cast<uint32_t>(random());
    }
    plugin_api::FrameBitmap& Bitmap() { return bitmap_; }
    const std::vector<uint32_t>& Memory() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<uint32_t> pixels_;
    plugin_api::FrameBitmap bitmap_{};
};

inline uint32_t Byte(uint32_t pixel, int index) { return (pixel >> (8 * index)) & 255u; }

}  // namespace frame_scaler::testing

/*
 * A Frame owns its 32-bit pixels in a vector and keeps a bitmap descriptor whose data pointer,
 * size, pitch and modulo describe that vector. Copy assignment points the descriptor at the copy's
 * own storage. LoadTopDown, TopDown and Fill reach the pixels through Row(y).
 */
#include "runner/frame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace runner {

Frame::Frame(int width, int height, int pitch) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative frame size");
    // Pitch 0 means packed rows: width 3 gives 12 bytes and modulo 0, while pitch 16 leaves modulo
    // 4 bytes of padding per row.
    if (pitch == 0) pitch = width * 4;
    if (pitch < width * 4 || pitch % 4 != 0) throw std::invalid_argument("pitch too small or not whole pixels");
    storage_.assign(static_cast<size_t>(pitch / 4) * height + 1, 0u);  // +1 keeps data() valid for empty frames
    bitmap_.data = storage_.data();
    bitmap_.depth = 32;
    bitmap_.width = width;
    bitmap_.height = height;
    bitmap_.pitch = pitch;
    bitmap_.modulo = pitch - 4 * width;
}

Frame& Frame::operator=(const Frame& other) {
    if (this != &other) {
        storage_ = other.storage_;
        bitmap_ = other.bitmap_;
        bitmap_.data = storage_.empty() ? nullptr : storage_.data();
    }
    return *this;
}

void Frame::LoadTopDown(const uint32_t* pixels) {
    for (int y = 0; y < height(); ++y)
        std::memcpy(Row(y), pixels + static_cast<size_t>(y) * width(), static_cast<size_t>(width()) * 4);
}

std::vector<uint32_t> Frame::TopDown() const {
    std::vector<uint32_t> pixels(static_cast<size_t>(width()) * height());
    for (int y = 0; y < height(); ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width(), Row(y), static_cast<size_t>(width()) * 4);
    return pixels;
}

void Frame::Fill(uint32_t pixel) {
    for (int y = 0; y < height(); ++y) std::fill_n(Row(y), width(), pixel);
}

}  // namespace runner

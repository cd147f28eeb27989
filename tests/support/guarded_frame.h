// A frame with guard bytes: a guard row below and above the picture and a gap at the end of
// every row (a pitch wider than the pixels). A filter that writes outside its picture
// changes a guard byte; ASan only sees writes past the whole allocation.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin_host/frame.h"

namespace fuzz {

constexpr uint8_t kGuardByte = 0xA5;

class GuardedFrame {
public:
    /// `gapWords` extra words at the end of each row.
    GuardedFrame(int width, int height, int gapWords) : frame_(width, height + 2, 4 * (width + gapWords)) {
        plugin_api::FrameBitmap& bitmap = frame_.bitmap();
        base_ = reinterpret_cast<uint8_t*>(bitmap.data);
        bytes_ = static_cast<size_t>(bitmap.pitch) * static_cast<size_t>(height + 2);
        std::memset(base_, kGuardByte, bytes_);
        // The frame's bitmap becomes the picture: one memory row up, `height` rows tall.
        bitmap.data = reinterpret_cast<uint32_t*>(base_ + bitmap.pitch);
        bitmap.height = height;
        for (int y = 0; y < height; ++y) std::memset(frame_.Row(y), 0, 4 * static_cast<size_t>(width));
    }

    plugin_host::Frame& frame() { return frame_; }

    /// True when every byte outside the picture still holds the guard.
    bool GuardsIntact() const {
        const size_t pitch = static_cast<size_t>(frame_.pitch());
        const size_t pictureBytes = 4 * static_cast<size_t>(frame_.width());
        for (size_t i = 0; i < bytes_; ++i) {
            const size_t row = i / pitch, column = i % pitch;
            const bool inPicture = row >= 1 && row <= static_cast<size_t>(frame_.height()) && column < pictureBytes;
            if (!inPicture && base_[i] != kGuardByte) return false;
        }
        return true;
    }
    /// All bytes, guards included, for checking a frame that must not change.
    std::vector<uint8_t> Snapshot() const { return std::vector<uint8_t>(base_, base_ + bytes_); }

private:
    plugin_host::Frame frame_;  // owns the memory; its bitmap describes the picture only
    uint8_t* base_ = nullptr;
    size_t bytes_ = 0;
};

}  // namespace fuzz

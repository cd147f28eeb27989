// An owned 32-bit frame and its host bitmap record. Memory rows run bottom-up,
// as the host lays them out; At() takes picture coordinates (row 0 = top).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace plugin_host {

/// The largest frame side filterhost and its chains take (as the frei0r modules do): a frame
/// of at most 16384 x 16384 pixels, 1 GiB, so that no input, option or Config line can ask
/// for more memory than a machine has before a frame is made.
constexpr int kMaxFrameSide = 16384;

/// A frame too large to allocate, or to address at all on this build.
class FrameTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Frame {
public:
    Frame() = default;
    /// `pitch` 0 means 4 * width (rows without gaps). Pixels start zeroed. Throws
    /// FrameTooLarge when the memory cannot be had.
    Frame(int width, int height, int pitch = 0);

    int width() const { return bitmap_.width; }
    int height() const { return bitmap_.height; }
    int pitch() const { return bitmap_.pitch; }

    /// The host record describing this frame; its data points into this object.
    plugin_api::FrameBitmap& bitmap() { return bitmap_; }
    const plugin_api::FrameBitmap& bitmap() const { return bitmap_; }

    uint32_t& At(int x, int y) { return Row(y)[x]; }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    /// Picture row y (0 = top).
    uint32_t* Row(int y) { return RowPointer(bitmap_.height - 1 - y); }
    const uint32_t* Row(int y) const { return const_cast<Frame*>(this)->Row(y); }

    /// Copies pixels from top-row-first packed data (width * height words).
    void LoadTopDown(const uint32_t* pixels);
    /// Packed top-row-first copy of the pixels.
    std::vector<uint32_t> TopDown() const;
    void Fill(uint32_t pixel);

    Frame(const Frame& other) { *this = other; }
    Frame& operator=(const Frame& other);
    Frame(Frame&&) noexcept = default;
    Frame& operator=(Frame&&) noexcept = default;

private:
    uint32_t* RowPointer(int memoryRow) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap_.data) +
                                           static_cast<intptr_t>(memoryRow) * bitmap_.pitch);
    }
    struct FreeMemory {
        void operator()(uint32_t* words) const noexcept;
    };
    // Rows of `pitch` bytes, 64-byte aligned; frames of megabytes sit on huge pages where the
    // system has them (a first touch of fresh 4 KiB pages costs more than the frame's filter).
    std::unique_ptr<uint32_t[], FreeMemory> storage_;
    size_t words_ = 0;
    plugin_api::FrameBitmap bitmap_{};
};

}  // namespace plugin_host

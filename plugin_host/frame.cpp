/*
 * Implements the owned frame: its memory comes zeroed from the frame-memory allocator, and the
 * bitmap record's data pointer is kept pointing at that memory through construction and copying.
 * The constructor checks size and pitch in 64 bits and turns allocation failure into
 * FrameTooLarge. Copies reuse the existing memory when the word count matches, and the pixel
 * helpers go through Row, which maps picture rows to bottom-up memory rows.
 */
#include "plugin_host/frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "plugin_host/system/frame_memory.h"

namespace plugin_host {
namespace {

// Zero-filled memory for `words` 32-bit words, 64-byte aligned.
uint32_t* AllocateWords(size_t words) {
    // At least 64 bytes, so an empty frame still gets real memory; e.g. a 0x0 frame asks for 64.
    const size_t bytes = std::max<size_t>(words * 4, 64);
    void* memory = AllocateFrameMemory(bytes);
    // bad_alloc here is turned into FrameTooLarge by the constructor.
    if (memory == nullptr) throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    return static_cast<uint32_t*>(memory);
}

}  // namespace

void Frame::FreeMemory::operator()(uint32_t* words) const noexcept {
    FreeFrameMemory(words);
}

Frame::Frame(int width, int height, int pitch) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative frame size");
    const int64_t rowBytes = int64_t{4} * width;
    // pitch 0 becomes 4 * width when that fits an int, e.g. width 640 gives 2560; otherwise it
    // stays 0 and fails the next check.
    if (pitch == 0 && rowBytes <= std::numeric_limits<int>::max()) pitch = static_cast<int>(rowBytes);
    // A row must fit in the pitch and the pitch must be whole pixels, e.g. width 640 with pitch
    // 2562 is refused.
    if (pitch < rowBytes || pitch % 4 != 0) throw std::invalid_argument("pitch too small or not whole pixels");
    // Sizes are counted in 64 bits: on a 32-bit build a frame of 4 GB or more would wrap.
    const uint64_t bytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
    const auto tooLarge = [&](const char* why) {
        return FrameTooLarge("cannot make a frame of " + std::to_string(width) + "x" + std::to_string(height) + " (" +
                             std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB): " + why);
    };
    if (bytes > std::numeric_limits<size_t>::max() / 2) throw tooLarge("more than this build can address");
    // Total words, e.g. pitch 2560 by 480 rows gives 2560 * 480 / 4 = 307200.
    words_ = static_cast<size_t>(bytes / 4);
    try {
        storage_.reset(AllocateWords(words_));  // never null, also for empty frames
    } catch (const std::bad_alloc&) {
        throw tooLarge("out of memory");
    }
    bitmap_.data = storage_.get();
    bitmap_.depth = 32;
    bitmap_.width = width;
    bitmap_.height = height;
    bitmap_.pitch = pitch;
    // pitch is at least 4 * width here, so modulo is never negative.
    bitmap_.modulo = pitch - 4 * width;
}

Frame& Frame::operator=(const Frame& other) {
    if (this != &other) {
        // Copying a default frame releases the memory and leaves data null.
        if (!other.storage_) {
            storage_.reset();
            words_ = 0;
        } else {
            // Allocates anew only when the word counts differ; an equal count reuses the memory
            // even when width and pitch differ.
            if (!storage_ || words_ != other.words_) storage_.reset(AllocateWords(other.words_));
            words_ = other.words_;
            std::memcpy(storage_.get(), other.storage_.get(), words_ * 4);
        }
        bitmap_ = other.bitmap_;
        // The copied record's data is pointed back at this frame's own memory.
        bitmap_.data = storage_.get();
    }
    return *this;
}

void Frame::LoadTopDown(const uint32_t* pixels) {
    // Packed row y fills picture row y, which Row maps to memory row height-1-y.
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

}  // namespace plugin_host

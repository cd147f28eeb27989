// A 32-bit frame with guard bytes around its picture: guard rows below and above it and a gap
// at the end of every memory row (a pitch wider than the pixels). Code that writes outside the
// picture changes a guard byte. In the sanitizer build the guard rows are also poisoned, so
// AddressSanitizer reports a read or write there at once, as it would past an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin_api/filter_interface.h"

#if defined(__SANITIZE_ADDRESS__)
#define SUPPORT_POISON_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUPPORT_POISON_GUARDS 1
#endif
#endif
#if defined(SUPPORT_POISON_GUARDS)
#include <sanitizer/asan_interface.h>
#endif

namespace support {

constexpr uint8_t kGuardByte = 0xA5;

class GuardedFrame {
public:
    /// `gapWords` extra words at the end of each row; every pixel starts as `fill`.
    GuardedFrame(int width, int height, int gapWords = 0, uint32_t fill = 0)
        : width_(width), height_(height), pitchWords_(width + gapWords) {
        Allocate();
        Fill(fill);
    }
    /// The same pixels in memory of its own, with intact guards.
    GuardedFrame(const GuardedFrame& other)
        : width_(other.width_), height_(other.height_), pitchWords_(other.pitchWords_) {
        Allocate();
        CopyPicture(other);
    }
    GuardedFrame& operator=(const GuardedFrame& other) {
        if (this != &other) {
            Unpoison();
            width_ = other.width_;
            height_ = other.height_;
            pitchWords_ = other.pitchWords_;
            Allocate();
            CopyPicture(other);
        }
        return *this;
    }
    ~GuardedFrame() { Unpoison(); }

    /// The host record of the picture alone: memory rows bottom-up, as the host lays them out.
    plugin_api::FrameBitmap& bitmap() { return bitmap_; }
    const plugin_api::FrameBitmap& bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// Bytes from one memory row to the next.
    int pitch() const { return 4 * pitchWords_; }

    /// Memory row `row` of the picture (row 0 comes first in memory: the bottom of the picture).
    uint32_t* MemoryRow(int row) { return words_.data() + pictureStart_ + static_cast<size_t>(row) * pitchWords_; }
    const uint32_t* MemoryRow(int row) const { return const_cast<GuardedFrame*>(this)->MemoryRow(row); }
    uint32_t& Memory(int x, int row) { return MemoryRow(row)[x]; }
    uint32_t Memory(int x, int row) const { return MemoryRow(row)[x]; }
    /// Picture coordinates: row 0 is the top, the last memory row.
    uint32_t& At(int x, int y) { return MemoryRow(height_ - 1 - y)[x]; }
    uint32_t At(int x, int y) const { return MemoryRow(height_ - 1 - y)[x]; }

    void Fill(uint32_t pixel) {
        for (int row = 0; row < height_; ++row)
            for (int x = 0; x < width_; ++x) MemoryRow(row)[x] = pixel;
    }
    /// The picture packed, top row first.
    std::vector<uint32_t> TopDown() const {
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) pixels.push_back(At(x, y));
        return pixels;
    }

    /// True when every byte outside the picture still holds the guard.
    bool GuardsIntact() const { return Intact(true); }
    /// The same for the guard rows alone, for code that may write the gaps (whole pitches).
    bool GuardRowsIntact() const { return Intact(false); }
    /// All bytes, guards included, for checking a frame that must not change.
    std::vector<uint8_t> Snapshot() const {
        Unpoison();
        const auto* bytes = reinterpret_cast<const uint8_t*>(words_.data());
        std::vector<uint8_t> copy(bytes, bytes + 4 * words_.size());
        Poison();
        return copy;
    }

private:
    bool Intact(bool withGaps) const {
        Unpoison();
        bool intact = true;
        const auto* bytes = reinterpret_cast<const uint8_t*>(words_.data());
        const size_t start = 4 * pictureStart_, end = start + 4 * PictureWords();
        const size_t pitchBytes = 4 * static_cast<size_t>(pitchWords_), rowBytes = 4 * static_cast<size_t>(width_);
        for (size_t i = 0; i < 4 * words_.size() && intact; ++i) {
            const bool inRows = i >= start && i < end;
            const bool inPicture = inRows && (!withGaps || (i - start) % pitchBytes < rowBytes);
            intact = inPicture || bytes[i] == kGuardByte;
        }
        Poison();
        return intact;
    }
    size_t PictureWords() const { return static_cast<size_t>(height_) * static_cast<size_t>(pitchWords_); }

    // A guard row of at least a pitch below the picture (the picture starting 16 bytes on from
    // where the allocation does, so it keeps the allocator's alignment) and one above it.
    void Allocate() {
        pictureStart_ = (static_cast<size_t>(pitchWords_) + 3) & ~size_t{3};
        words_.assign(pictureStart_ + PictureWords() + static_cast<size_t>(pitchWords_), 0);
        std::memset(words_.data(), kGuardByte, 4 * words_.size());
        bitmap_ = {};
        bitmap_.data = MemoryRow(0);
        bitmap_.depth = 32;
        bitmap_.width = width_;
        bitmap_.height = height_;
        bitmap_.pitch = pitch();
        bitmap_.modulo = pitch() - 4 * width_;
        Poison();
    }
    void CopyPicture(const GuardedFrame& other) {
        for (int row = 0; row < height_; ++row)
            std::memcpy(MemoryRow(row), other.MemoryRow(row), 4 * static_cast<size_t>(width_));
    }
    // The guard rows; the gaps inside the picture's rows are left readable.
    void Poison() const {
#if defined(SUPPORT_POISON_GUARDS)
        const uint32_t* end = words_.data() + pictureStart_ + PictureWords();
        __asan_poison_memory_region(words_.data(), 4 * pictureStart_);
        __asan_poison_memory_region(end, 4 * (words_.size() - pictureStart_ - PictureWords()));
#endif
    }
    void Unpoison() const {
#if defined(SUPPORT_POISON_GUARDS)
        __asan_unpoison_memory_region(words_.data(), 4 * words_.size());
#endif
    }

    int width_, height_, pitchWords_;
    std::vector<uint32_t> words_;  // the guard below, the picture's memory rows, the guard above
    size_t pictureStart_ = 0;      // in words
    plugin_api::FrameBitmap bitmap_{};
};

}  // namespace support

// Two frames compared pixel by pixel, with a readable account of where they differ: how many
// pixels, the first few with both values, and a small grid of which pixels differ.
//   EXPECT_TRUE(support::SamePixels(actual.bitmap(), expected.bitmap())) << "seed " << seed;
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace support {

/// Rows of 32-bit pixels, `pitch` bytes apart (negative to read a bottom-up frame top row first).
struct PixelView {
    const uint8_t* first;  ///< row 0
    ptrdiff_t pitch;
    int width, height;

    uint32_t At(int x, int y) const {
        uint32_t pixel;
        std::memcpy(&pixel, first + y * pitch + 4 * static_cast<ptrdiff_t>(x), 4);
        return pixel;
    }

    /// A host bitmap's picture, top row first (rows counted as plugin_host::Frame::At counts them).
    static PixelView Picture(const plugin_api::FrameBitmap& bitmap) {
        const auto* data = reinterpret_cast<const uint8_t*>(bitmap.data);
        const ptrdiff_t pitch = bitmap.pitch;
        return {bitmap.height > 0 ? data + (bitmap.height - 1) * pitch : data, -pitch, bitmap.width, bitmap.height};
    }
    /// `height` rows of `width` pixels, `pitch` bytes apart, in memory order from `pixels` on.
    static PixelView Rows(const void* pixels, ptrdiff_t pitch, int width, int height) {
        return {static_cast<const uint8_t*>(pixels), pitch, width, height};
    }
    /// Rows without gaps.
    static PixelView Packed(const std::vector<uint32_t>& pixels, int width, int height) {
        return Rows(pixels.data(), 4 * static_cast<ptrdiff_t>(width), width, height);
    }
};

struct PixelPosition {
    int x, y;
};

/// The first differing pixel in row order, if any (the views must have one size).
inline std::optional<PixelPosition> FirstDifference(const PixelView& actual, const PixelView& expected) {
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            if (actual.At(x, y) != expected.At(x, y)) return PixelPosition{x, y};
    return std::nullopt;
}

/// Empty when both views hold the same pixels; otherwise the account of the differences.
inline std::string PixelDifferences(const PixelView& actual, const PixelView& expected) {
    std::ostringstream text;
    if (actual.width != expected.width || actual.height != expected.height) {
        text << "sizes differ: " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
             << expected.height;
        return text.str();
    }
    const int width = actual.width, height = actual.height;
    // One mark per cell of cellWidth x cellHeight pixels, so the grid stays small.
    constexpr int kMaxColumns = 64, kMaxRows = 32, kListed = 8;
    const int cellWidth = std::max(1, (width + kMaxColumns - 1) / kMaxColumns);
    const int cellHeight = std::max(1, (height + kMaxRows - 1) / kMaxRows);
    const int columns = (width + cellWidth - 1) / cellWidth, rows = (height + cellHeight - 1) / cellHeight;
    std::vector<std::string> grid(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.'));
    long long count = 0;
    std::ostringstream listed;
    listed << std::hex << std::setfill('0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t got = actual.At(x, y), want = expected.At(x, y);
            if (got == want) continue;
            if (++count <= kListed)
                listed << "  (" << std::dec << x << ", " << y << std::hex << "): 0x" << std::setw(8) << got
                       << ", expected 0x" << std::setw(8) << want << "\n";
            grid[static_cast<size_t>(y / cellHeight)][static_cast<size_t>(x / cellWidth)] = 'x';
        }
    if (count == 0) return {};

    text << count << " of " << static_cast<long long>(width) * height << " pixels differ in a " << width << "x"
         << height << " frame, the first at (x, y):\n"
         << listed.str() << (count > kListed ? "  ...\n" : "") << "where (x: differs; one mark per " << cellWidth
         << "x" << cellHeight << " pixels):\n";
    // A ruler with the x of every eighth mark, then each row of marks after its y.
    std::string ruler(static_cast<size_t>(columns) + 8, ' ');
    for (int column = 0; column < columns; column += 8) {
        const std::string x = std::to_string(column * cellWidth);
        ruler.replace(static_cast<size_t>(column), x.size(), x);
    }
    text << "  y\\x " << ruler.substr(0, ruler.find_last_not_of(' ') + 1) << "\n";
    for (int row = 0; row < rows; ++row)
        text << std::setw(5) << std::setfill(' ') << row * cellHeight << " " << grid[static_cast<size_t>(row)] << "\n";
    return text.str();
}

/// For EXPECT_TRUE / ASSERT_TRUE: success when the pixels are the same, else the account.
inline ::testing::AssertionResult SamePixels(const PixelView& actual, const PixelView& expected) {
    const std::string differences = PixelDifferences(actual, expected);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences;
}
inline ::testing::AssertionResult SamePixels(const plugin_api::FrameBitmap& actual,
                                             const plugin_api::FrameBitmap& expected) {
    return SamePixels(PixelView::Picture(actual), PixelView::Picture(expected));
}

}  // namespace support

// Every vector path of the renderer against the plain loops, byte for byte, on random maps and
// frames: points inside, on and beyond the border, the outside markers, coverage bytes, the fill
// colour, odd widths and pitches. The seed is printed with each failure.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "support/frame_diff.h"

namespace tetrafold {
namespace {

using platform::CpuLevel;

/// The vector paths this build has and this machine runs.
platform::CpuLevelList VectorPaths() { return RenderKernelLevels().AbovePlain(); }

constexpr uint32_t kPoison = 0xC0FFEE11;

// A bitmap of `width` pixels per memory row, `stride` pixels apart, padding poisoned.
struct Frame {
    int width, height, stride;
    std::vector<uint32_t> pixels;
    Frame(int w, int h, int padding) : width(w), height(h), stride(w + padding), pixels(size_t(w + padding) * h, kPoison) {}
    SourceView Source() const { return {pixels.data(), ptrdiff_t(stride) * 4}; }
    DestinationView Destination() { return {pixels.data(), ptrdiff_t(stride) * 4}; }
    /// Whole memory rows, padding included.
    support::PixelView Memory() const {
        return support::PixelView::Rows(pixels.data(), ptrdiff_t(stride) * 4, stride, height);
    }
};

// One map entry: mostly points near or inside the source, some on its border lines, some
// beyond it, the two outside markers, and coverage bytes on a share of them.
int32_t RandomEntry(std::mt19937& random, int size, bool isX) {
    const uint32_t kind = random() % 16;
    int32_t entry;
    if (kind < 8) {
        entry = static_cast<int32_t>(random() % (uint32_t(size + 2) << 16)) - (1 << 16);  // -1 .. size + 1
    } else if (kind < 11) {
        const int whole[] = {-2, -1, 0, size - 2, size - 1, size};  // around both borders
        entry = whole[random() % 6] * 65536 + static_cast<int32_t>(random() % 65536);
    } else if (kind < 12) {
        entry = static_cast<int32_t>(random());  // anywhere
    } else if (kind < 13) {
        entry = random() % 2 ? kNoInputPoint : kOutsideEntry;
    } else {
        entry = static_cast<int32_t>(random() % (uint32_t(size) << 16));
    }
    // Only mapX carries coverage; the renderer must treat mapY's low byte as a fraction bit.
    if (isX && random() % 3 == 0) entry = (entry & ~255) | static_cast<int32_t>(random() % 256);
    return entry;
}

TEST(RenderPaths, MappedViewMatchesThePlainLoops) {
    const platform::CpuLevelList paths = VectorPaths();
#if defined(__i386__) || defined(__x86_64__)
    ASSERT_FALSE(paths.empty()) << "no vector path on this machine";
#endif
    const uint32_t seed = 20261213;
    std::mt19937 random(seed);
    for (int round = 0; round < 120; ++round) {
        // Widths on both sides of every vector length; one large frame now and then.
        const bool large = round % 10 == 9;
        const int width = 1 + static_cast<int>(random() % 40) + (large ? 200 : 0);
        const int height = 1 + static_cast<int>(random() % 12) + (large ? 60 : 0);
        const int sourcePadding = static_cast<int>(random() % 4), destinationPadding = static_cast<int>(random() % 4);
        const int32_t interpolation = static_cast<int32_t>(round % 2);
        const uint32_t fill = round % 3 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(random()) & 0xFFFFFF;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << width << "x" << height
                                        << (interpolation ? " bilinear" : " nearest"));
        Frame source(width, height, sourcePadding);
        for (uint32_t& p : source.pixels) p = static_cast<uint32_t>(random());
        std::vector<int32_t> mapX(size_t(width) * height), mapY(mapX.size());
        if (round % 4 == 1) {
            // A real mapping with cropping: coverage along the edges, markers beyond them.
            auto corner = [&](int size) { return static_cast<int32_t>(random() % uint32_t(size + 6)) - 3; };
            const Quadrilateral in{corner(width), corner(height), corner(width), corner(height),
                                   corner(width), corner(height), corner(width), corner(height)};
            const Quadrilateral out{corner(width), corner(height), corner(width), corner(height),
                                    corner(width), corner(height), corner(width), corner(height)};
            ComputeMaps(in, out, static_cast<int32_t>(random() % 3), true, width, height, mapX.data(), mapY.data());
        } else if (round % 4 == 3) {
            // Rows sampling along straight lines that end at the source's right border, with
            // steps around the vector paths' limits for fetching a step's samples from one
            // stretch of a source row (up to 31 columns on, from up to two rows).
            const double stepsX[] = {1.0, 0.5, 2.0, 2.0625, -1.0};
            const double stepsY[] = {0.0, 0.0625, 0.15, -0.4};
            const auto fixed = [](double v) { return static_cast<int32_t>(std::floor(v * 65536.0)); };
            for (int row = 0; row < height; ++row) {
                const double stepX = stepsX[random() % 5], stepY = stepsY[random() % 4];
                const double endX = width - 2 + (random() % 512) / 256.0;
                const double startY = (random() % uint32_t(height * 256)) / 256.0;
                for (int column = 0; column < width; ++column) {
                    const size_t i = size_t(row) * width + column;
                    mapX[i] = fixed(endX - (width - 1 - column) * stepX) & ~255;
                    if (random() % 8 == 0) mapX[i] |= static_cast<int32_t>(random() % 256);
                    mapY[i] = fixed(startY + column * stepY);
                }
            }
        } else {
            for (size_t i = 0; i < mapX.size(); ++i) {
                mapX[i] = RandomEntry(random, width, true);
                mapY[i] = RandomEntry(random, height, false);
            }
        }
        Frame expected(width, height, destinationPadding);
        RenderMapped(source.Source(), expected.Destination(), width, height, mapX.data(), mapY.data(), interpolation,
                     fill, CpuLevel::kPlain);
        for (CpuLevel path : paths) {
            SCOPED_TRACE(platform::CpuLevelName(path));
            Frame actual(width, height, destinationPadding);
            RenderMapped(source.Source(), actual.Destination(), width, height, mapX.data(), mapY.data(),
                         interpolation, fill, path);
            if (const auto first = support::FirstDifference(actual.Memory(), expected.Memory())) {
                const bool inPicture = first->x < width;
                const size_t i = size_t(first->y) * width + first->x;
                FAIL() << support::PixelDifferences(actual.Memory(), expected.Memory()) << "map entry of the first: x "
                       << (inPicture ? mapX[i] : 0) << " y " << (inPicture ? mapY[i] : 0);
            }
        }
    }
}

TEST(RenderPaths, SelectionViewMatchesThePlainLoops) {
    const uint32_t seed = 777;
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(random() % 45), height = 1 + static_cast<int>(random() % 30);
        const int padding = static_cast<int>(random() % 3);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << " " << width << "x" << height);
        Frame source(width, height, padding);
        for (uint32_t& p : source.pixels) p = static_cast<uint32_t>(random());
        // Corners inside, beyond the frame, far away, and some on top of each other
        // (edges of length zero).
        auto x = [&] { return static_cast<int32_t>(random() % uint32_t(width + 10)) - 5; };
        auto y = [&] { return static_cast<int32_t>(random() % uint32_t(height + 10)) - 5; };
        Quadrilateral q{x(), y(), x(), y(), x(), y(), x(), y()};
        if (round % 5 == 1) q.xB = q.xA, q.yB = q.yA;
        if (round % 5 == 2) q = Quadrilateral{q.xA, q.yA, q.xA, q.yA, q.xA, q.yA, q.xA, q.yA};
        if (round % 5 == 3) q.xC = static_cast<int32_t>(random() % 200000) - 100000;
        Frame expected(width, height, padding);
        RenderSelection(source.Source(), expected.Destination(), width, height, q, CpuLevel::kPlain);
        for (CpuLevel path : VectorPaths()) {
            SCOPED_TRACE(platform::CpuLevelName(path));
            Frame actual(width, height, padding);
            RenderSelection(source.Source(), actual.Destination(), width, height, q, path);
            ASSERT_TRUE(support::SamePixels(actual.Memory(), expected.Memory()));
        }
    }
}

TEST(RenderPaths, CapChoosesThePath) {
    EXPECT_EQ(RenderPathFor(CpuLevel::kPlain), CpuLevel::kPlain);
    for (CpuLevel path : VectorPaths()) EXPECT_EQ(RenderPathFor(path), path) << platform::CpuLevelName(path);
}

}  // namespace
}  // namespace tetrafold

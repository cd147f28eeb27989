// The Calmora smoothing on its own: weights and their cut-offs, worked examples,
// edges, borders of each window, frame sizes and pitches, and every vector path
// against the reference byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "filters/calmora/smoothing.h"
#include "filters/calmora/smoothing_kernels.h"
#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace {

using calmora::SmoothingParameters;
using platform::CpuLevel;

constexpr int kThreshold[] = {8, 16, 32, 64, 128};
constexpr int kWeightShift[] = {3, 4, 5, 6, 7};
constexpr int kRadius[] = {1, 2, 3};
constexpr int kNormMultiplier[] = {7, 5, 21};
constexpr int kNormShift[] = {6, 7, 10};

SmoothingParameters Parameters(int level, int diameter, bool perChannel = false, bool showNoise = false) {
    SmoothingParameters p;
    p.threshold = kThreshold[level];
    p.weightShift = kWeightShift[level];
    p.radius = kRadius[diameter];
    p.normMultiplier = kNormMultiplier[diameter];
    p.normShift = kNormShift[diameter];
    p.perChannel = perChannel;
    p.showNoise = showNoise;
    return p;
}

/// The reference and every vector path this build has and this machine runs.
platform::CpuLevelList Paths() { return calmora::KernelLevels(); }

uint32_t Grey(int value, int top = 0) {
    const uint32_t v = static_cast<uint32_t>(value);
    return static_cast<uint32_t>(top) << 24 | v << 16 | v << 8 | v;
}

/// A packed frame (pitch 4 * width) in memory-row order.
struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

/// Smooths through `path`, requiring that this really is the path taken.
Picture SmoothThrough(const Picture& in, const SmoothingParameters& p, CpuLevel path) {
    Picture out(in.width, in.height, 0xDEADBEEFu);
    EXPECT_EQ(calmora::SmoothingPathFor(p, in.width, in.height, path), path)
        << platform::CpuLevelName(path) << " not taken at " << in.width << "x" << in.height;
    calmora::Smooth(in.pixels.data(), in.width * 4, out.pixels.data(), in.width * 4, in.width, in.height, p, path);
    return out;
}

TEST(CalmoraWeights, CutOffsFollowTheTableForEveryLevel) {
    // Weight zero at d <= low or d >= high: joint with all three channels differing,
    // joint with one channel differing, and per channel.
    struct Row {
        int joint3Low, joint3High, joint1Low, joint1High, perLow, perHigh;
    } const rows[] = {
        {-7, 8, -11, 12, -5, 6},     {-9, 10, -15, 16, -7, 8},    {-13, 14, -23, 24, -11, 12},
        {-19, 20, -31, 32, -15, 16}, {-27, 28, -45, 46, -23, 24},
    };
    for (int level = 0; level < 5; ++level) {
        const Row& r = rows[level];
        for (int d = -255; d <= 255; ++d) {
            const int all[3] = {d, d, d}, one[3] = {0, d, 0};
            int w[3];
            calmora::NeighbourWeights(all, kThreshold[level], false, w);
            EXPECT_EQ(w[0] == 0, d <= r.joint3Low || d >= r.joint3High) << "level " << level << " d " << d;
            EXPECT_TRUE(w[0] == w[1] && w[1] == w[2]);
            calmora::NeighbourWeights(one, kThreshold[level], false, w);
            EXPECT_EQ(w[1] == 0, d <= r.joint1Low || d >= r.joint1High) << "level " << level << " d " << d;
            EXPECT_TRUE(w[0] == w[1] && w[1] == w[2]);  // one weight serves every channel
            calmora::NeighbourWeights(one, kThreshold[level], true, w);
            EXPECT_EQ(w[1] == 0, d <= r.perLow || d >= r.perHigh) << "level " << level << " d " << d;
            EXPECT_EQ(w[0], kThreshold[level]);  // the other channels do not differ
            EXPECT_EQ(w[2], kThreshold[level]);
        }
    }
}

TEST(CalmoraWeights, HalvingRoundsTowardMinusInfinity) {
    // q = floor(d / 2)^2: 1 -> 0, -1 -> 1, 3 -> 1, -3 -> 4; weight t - q per channel.
    const std::pair<int, int> cases[] = {{1, 32}, {-1, 31}, {3, 31}, {-3, 28}, {0, 32}, {-255, 0}};
    for (const auto& [d, weight] : cases) {
        const int difference[3] = {d, 0, 0};
        int w[3];
        calmora::NeighbourWeights(difference, 32, true, w);
        EXPECT_EQ(w[0], weight) << d;
    }
}

// Centre 100 in every channel, the eight neighbours at one value: 3x3, level 2.
TEST(CalmoraSmoothing, WorkedExamplesOnEveryPath) {
    struct Case {
        int neighbours, normal, noise;
    } const cases[] = {{104, 103, 176}, {101, 100, 128}, {99, 99, 112}, {96, 96, 64}, {130, 100, 128}};
    for (const Case& c : cases)
        for (bool perChannel : {false, true})
            for (bool showNoise : {false, true}) {
                const SmoothingParameters p = Parameters(2, 0, perChannel, showNoise);
                const uint32_t expected = showNoise ? Grey(c.noise, 0) : Grey(c.normal, 0x5A);
                Picture small(3, 3, Grey(c.neighbours, 0x11));
                small.At(1, 1) = Grey(100, 0x5A);
                EXPECT_EQ(SmoothThrough(small, p, CpuLevel::kPlain).At(1, 1), expected) << c.neighbours;
                // The same pixel inside a row wide enough for every vector path.
                Picture wide(67, 3, Grey(c.neighbours, 0x11));
                wide.At(33, 1) = Grey(100, 0x5A);
                for (CpuLevel path : Paths())
                    EXPECT_EQ(SmoothThrough(wide, p, path).At(33, 1), expected) << c.neighbours << " " << platform::CpuLevelName(path);
            }
}

TEST(CalmoraSmoothing, FlatFrameIsUnchangedOrShowsNoNoise) {
    for (int level = 0; level < 5; ++level)
        for (int diameter = 0; diameter < 3; ++diameter)
            for (bool perChannel : {false, true})
                for (CpuLevel path : Paths()) {
                    const uint32_t colour = 0xC8123456u;
                    const Picture in(45, 9, colour);
                    EXPECT_EQ(SmoothThrough(in, Parameters(level, diameter, perChannel), path).pixels, in.pixels);
                    const Picture noise = SmoothThrough(in, Parameters(level, diameter, perChannel, true), path);
                    for (int y = 0; y < in.height; ++y)
                        for (int x = 0; x < in.width; ++x) {
                            const bool copied = diameter == 0 && (x == 0 || y == 0 || x == 44 || y == 8);
                            ASSERT_EQ(noise.At(x, y), copied ? colour : 0x00808080u)
                                << level << " " << diameter << " " << x << "," << y << " " << platform::CpuLevelName(path);
                        }
                }
}

TEST(CalmoraSmoothing, StepOfThirtyStaysUntouchedAtLevelTwo) {
    // Left 60, right 90 in every colour channel, noise-free: nothing crosses the step.
    Picture in(50, 12);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) in.At(x, y) = Grey(x < 23 ? 60 : 90, y);
    for (int diameter = 0; diameter < 3; ++diameter)
        for (bool perChannel : {false, true})
            for (CpuLevel path : Paths())
                EXPECT_EQ(SmoothThrough(in, Parameters(2, diameter, perChannel), path).pixels, in.pixels)
                    << diameter << " " << perChannel << " " << platform::CpuLevelName(path);
}

TEST(CalmoraSmoothing, TwelveInOneChannelCountsOnlyJointly) {
    // The eight neighbours differ from the centre by 12 in red only: per channel that is the
    // level-2 cut-off, jointly it is half the one-channel cut-off of 24.
    Picture in(40, 3, 0x00706464u);  // red 112, green and blue 100
    in.At(20, 1) = Grey(100);
    for (CpuLevel path : Paths()) {
        EXPECT_EQ(SmoothThrough(in, Parameters(2, 0, true), path).At(20, 1), Grey(100)) << platform::CpuLevelName(path);
        // A = 8 * 12 * (32 - 36 / 4) = 2208; 2208 >> 5 = 69; 69 * 7 >> 6 = 7.
        EXPECT_EQ(SmoothThrough(in, Parameters(2, 0, false), path).At(20, 1), 0x006B6464u) << platform::CpuLevelName(path);
    }
}

TEST(CalmoraSmoothing, AccumulatorSaturates) {
    // 7x7, level 4, joint: 48 neighbours 26 above the centre in red only each add
    // 26 * (128 - 169 / 4) = 2236; the sum stops at 32767, so 32767 >> 7 = 255,
    // 255 * 21 >> 10 = 5 (without the clamp it would be 17). 26 below: -32768 gives -6.
    for (const auto& [centreRed, neighbourRed, outRed] : {std::tuple{100, 126, 105}, std::tuple{126, 100, 120}}) {
        Picture in(45, 7, static_cast<uint32_t>(neighbourRed) << 16);
        in.At(22, 3) = static_cast<uint32_t>(centreRed) << 16;
        for (CpuLevel path : Paths())
            EXPECT_EQ(SmoothThrough(in, Parameters(4, 2), path).At(22, 3), static_cast<uint32_t>(outRed) << 16)
                << centreRed << " " << platform::CpuLevelName(path);
    }
}

// One pixel of 100 in a flat frame of 108, at every place of the frame in turn. At
// level 4, jointly, that pixel gets 8 * (128 - 16 * 3 / 4) = 928 from each neighbour
// inside its window, and each pixel with it in its window loses -928 >> 7 = -8, then
// -8 * m >> s2 = -1. The window is cut at the frame edges, never extended; the 3x3
// window copies the first and last row and column instead.
TEST(CalmoraSmoothing, WindowIsCutAtTheFrameEdges) {
    const int width = 39, height = 8;
    for (int diameter = 0; diameter < 3; ++diameter) {
        const SmoothingParameters p = Parameters(4, diameter);
        const int r = kRadius[diameter];
        auto copied = [&](int x, int y) { return r == 1 && (x == 0 || y == 0 || x == width - 1 || y == height - 1); };
        for (CpuLevel path : Paths()) {
            for (int py = 0; py < height; ++py)
                for (int px = 0; px < width; ++px) {
                    Picture in(width, height, Grey(108));
                    in.At(px, py) = Grey(100);
                    const Picture out = SmoothThrough(in, p, path);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x) {
                            uint32_t expected;
                            if (copied(x, y)) {
                                expected = in.At(x, y);
                            } else if (x == px && y == py) {
                                const int columns = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
                                const int rows = std::min(y + r, height - 1) - std::max(y - r, 0) + 1;
                                const int sum = std::min(32767, (columns * rows - 1) * 928);
                                expected = Grey(100 + (((sum >> 7) * p.normMultiplier) >> p.normShift));
                            } else {
                                const bool near = std::abs(x - px) <= r && std::abs(y - py) <= r;
                                expected = Grey(near ? 107 : 108);
                            }
                            ASSERT_EQ(out.At(x, y), expected) << "window " << 2 * r + 1 << " " << platform::CpuLevelName(path)
                                                              << " pixel " << px << "," << py << " at " << x << "," << y;
                        }
                }
        }
    }
}

TEST(CalmoraSmoothing, TwoRowsAreCopiedBy3x3AndSmoothedBy5x5) {
    Picture in(41, 2);
    std::mt19937 random(5);
    for (uint32_t& pixel : in.pixels) pixel = Grey(100 + static_cast<int>(random() % 9), random() % 256);
    EXPECT_EQ(calmora::SmoothingPathFor(Parameters(2, 0), 41, 2, CpuLevel::kAvx512), CpuLevel::kPlain);
    EXPECT_EQ(SmoothThrough(in, Parameters(2, 0), CpuLevel::kPlain).pixels, in.pixels);
    for (CpuLevel path : Paths()) EXPECT_NE(SmoothThrough(in, Parameters(2, 1), path).pixels, in.pixels) << platform::CpuLevelName(path);
}

TEST(CalmoraSmoothing, NarrowFramesOf3x3AreCopied) {
    // Width 1 or 2: the first and last column are the whole row.
    for (int width : {1, 2})
        for (int height : {1, 2, 3, 7}) {
            Picture in(width, height);
            for (size_t i = 0; i < in.pixels.size(); ++i) in.pixels[i] = Grey(100 + static_cast<int>(i % 5), 7);
            EXPECT_EQ(SmoothThrough(in, Parameters(2, 0), CpuLevel::kPlain).pixels, in.pixels) << width << "x" << height;
        }
}

TEST(CalmoraSmoothing, FramesWithoutRowsOrColumnsAreLeftAlone) {
    uint32_t source[4] = {1, 2, 3, 4}, destination[4] = {9, 9, 9, 9};
    for (const auto& [width, height] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{0, 0}, std::pair{-3, 2}})
        for (CpuLevel path : Paths()) {
            calmora::Smooth(source, 8, destination, 8, width, height, Parameters(2, 0), path);
            calmora::Smooth(source, 8, destination, 8, width, height, Parameters(2, 2), path);
        }
    for (uint32_t value : destination) EXPECT_EQ(value, 9u);
}

// ---- Every path against the reference ------------------------------------------------

/// A frame of `height` rows `pitch` bytes apart in its own allocation that ends right
/// after the last pixel (so a read past it is caught), gap bytes filled with a marker.
struct PaddedFrame {
    int width, height;
    ptrdiff_t pitch;
    std::vector<uint8_t> bytes;
    PaddedFrame(int w, int h, ptrdiff_t p)
        : width(w), height(h), pitch(p), bytes(static_cast<size_t>((h - 1) * p + 4 * w), 0xA5) {}
    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(bytes.data() + y * pitch); }
    support::PixelView Pixels() const { return support::PixelView::Rows(bytes.data(), pitch, width, height); }
};

/// The same bytes, gaps included; the differing pixels are shown when the pictures differ.
::testing::AssertionResult SameBytes(const PaddedFrame& actual, const PaddedFrame& expected) {
    ::testing::AssertionResult pixels = support::SamePixels(actual.Pixels(), expected.Pixels());
    if (!pixels || actual.bytes == expected.bytes) return pixels;
    return ::testing::AssertionFailure() << "the pixels agree, a gap byte differs";
}

/// Noise of one of several kinds: the full range (mostly cut off), a narrow or a wider
/// spread, one channel only, or a flat area with scattered outliers (whose sums saturate).
void FillRandom(PaddedFrame& frame, std::mt19937& random) {
    const int kind = static_cast<int>(random() % 5);
    const int base = static_cast<int>(random() % 256);
    const int spread = kind == 1 ? 8 : 40;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            uint32_t pixel = (random() & 0xFF) << 24;
            const bool outlier = kind == 4 && random() % 6 == 0;
            const int offset = static_cast<int>(random() % 61) - 30;
            for (int lane = 0; lane < 3; ++lane) {
                int value = base;
                if (kind == 0) value = static_cast<int>(random() % 256);
                if (kind == 1 || kind == 2 || (kind == 3 && lane == 1))
                    value += static_cast<int>(random() % spread) - spread / 2;
                if (outlier && (lane == 0 || random() % 2 == 0)) value += offset;
                value = value < 0 ? 0 : value > 255 ? 255 : value;
                pixel |= static_cast<uint32_t>(value) << (8 * lane);
            }
            std::memcpy(frame.Row(y) + x, &pixel, 4);
        }
}

/// A random frame of the given size with gaps after its rows, random settings, and the
/// reference result (in a destination whose rows lie their own distance apart).
struct RandomCase {
    PaddedFrame source, expected;
    SmoothingParameters p;
};

RandomCase MakeRandomCase(int width, int height, std::mt19937& random) {
    const ptrdiff_t sourcePitch = 4 * width + 4 * static_cast<int>(random() % 3);
    const ptrdiff_t destinationPitch = 4 * width + 4 * static_cast<int>(random() % 3);
    RandomCase c{PaddedFrame(width, height, sourcePitch), PaddedFrame(width, height, destinationPitch), {}};
    FillRandom(c.source, random);
    c.p = Parameters(static_cast<int>(random() % 5), static_cast<int>(random() % 3), random() % 2 != 0,
                     random() % 2 != 0);
    calmora::Smooth(c.source.bytes.data(), sourcePitch, c.expected.bytes.data(), destinationPitch, width, height, c.p,
                    CpuLevel::kPlain);
    return c;
}

TEST(CalmoraSmoothing, EveryPathGivesTheReferenceBytes) {
    const platform::CpuLevelList paths = Paths();
    if (paths.size() == 1) GTEST_SKIP() << "no vector path on this machine";
    const char* seedText = std::getenv("CALMORA_TEST_SEED");  // rerun a printed seed
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u; paths:", seed);
    for (CpuLevel path : paths) std::printf(" %s", platform::CpuLevelName(path));
    std::printf("\n");
    std::mt19937 random(seed);
    const int sizes[][2] = {{1, 1},  {2, 9},   {9, 2},   {3, 3},   {13, 5},  {32, 4},  {33, 6},  {34, 3},  {35, 4},
                            {38, 7}, {39, 8},  {40, 1},  {67, 11}, {97, 13}, {130, 9}, {257, 6}};
    int compared = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& size : sizes) {
            const int width = round == 2 ? 1 + static_cast<int>(random() % 300) : size[0];
            const int height = round == 2 ? 1 + static_cast<int>(random() % 20) : size[1];
            const RandomCase c = MakeRandomCase(width, height, random);
            const PaddedFrame& source = c.source;
            const PaddedFrame& expected = c.expected;
            const SmoothingParameters& p = c.p;
            const ptrdiff_t sourcePitch = source.pitch, destinationPitch = expected.pitch;
            for (CpuLevel path : paths) {
                if (path == CpuLevel::kPlain || calmora::SmoothingPathFor(p, width, height, path) != path) continue;
                PaddedFrame out(width, height, destinationPitch);
                calmora::Smooth(source.bytes.data(), sourcePitch, out.bytes.data(), destinationPitch, width, height,
                                p, path);
                ++compared;
                EXPECT_TRUE(SameBytes(out, expected))
                    << platform::CpuLevelName(path) << " " << width << "x" << height << " level t " << p.threshold
                    << " radius " << p.radius << " perChannel " << p.perChannel << " showNoise " << p.showNoise;
            }
        }
    // Every parameter combination on a full-size picture, the whole frame through each path.
    for (int level = 0; level < 5; ++level)
        for (int diameter = 0; diameter < 3; ++diameter)
            for (int flags = 0; flags < 4; ++flags) {
                const int width = 200 + static_cast<int>(random() % 60), height = 24;
                PaddedFrame source(width, height, 4 * width);
                FillRandom(source, random);
                const SmoothingParameters p = Parameters(level, diameter, flags & 1, flags & 2);
                PaddedFrame expected(width, height, 4 * width);
                calmora::Smooth(source.bytes.data(), source.pitch, expected.bytes.data(), expected.pitch, width, height,
                                p, CpuLevel::kPlain);
                for (CpuLevel path : paths) {
                    if (path == CpuLevel::kPlain) continue;
                    ASSERT_EQ(calmora::SmoothingPathFor(p, width, height, path), path);
                    PaddedFrame out(width, height, 4 * width);
                    calmora::Smooth(source.bytes.data(), source.pitch, out.bytes.data(), out.pitch, width, height, p,
                                    path);
                    ++compared;
                    EXPECT_TRUE(SameBytes(out, expected))
                        << platform::CpuLevelName(path) << " level " << level << " diameter " << diameter << " flags " << flags;
                }
            }
    EXPECT_GT(compared, 0);
}

// Bands of rows on 1, 2, 3 and 7 threads, every path: the reference bytes whatever the
// split (bands of unequal height, bands of one row, more threads than rows, one column).
TEST(CalmoraSmoothing, ConcurrentBandsGiveTheReferenceBytes) {
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const int sizes[][2] = {{1, 1}, {5, 3}, {1, 9}, {40, 1}, {13, 7}, {67, 11}, {97, 13}, {130, 23}};
    for (int threads : {1, 2, 3, 7}) {
        platform::BandPool pool(threads, 1);  // every row worth a band: small frames are split too
        for (const auto& size : sizes) {
            const int width = size[0], height = size[1];
            const RandomCase c = MakeRandomCase(width, height, random);
            for (CpuLevel path : Paths()) {
                PaddedFrame out(width, height, c.expected.pitch);
                calmora::Smooth(c.source.bytes.data(), c.source.pitch, out.bytes.data(), out.pitch, width, height, c.p,
                                path, pool);
                EXPECT_TRUE(SameBytes(out, c.expected))
                    << threads << " threads, " << platform::CpuLevelName(path) << " " << width << "x" << height
                    << " t " << c.p.threshold << " radius " << c.p.radius << " perChannel " << c.p.perChannel;
            }
        }
    }
}

#if defined(FILTERS_HAVE_AVX512)  // only x86-64 builds have AVX-512 kernels
TEST(CalmoraSmoothing, BothAvx512KernelSetsGiveTheReferenceBytes) {
    // Smooth takes one AVX-512 set per machine (with VBMI where it has it); both are checked here.
    if (!Paths().Contains(CpuLevel::kAvx512)) GTEST_SKIP() << "no AVX-512 on this machine";
    std::vector<std::pair<const char*, const calmora::RowKernels*>> sets{{"avx512", calmora::RowKernelsAvx512()}};
#if defined(FILTERS_HAVE_AVX512VBMI)
    if (platform::MachineHas(platform::CpuExtension::kAvx512Vbmi))
        sets.emplace_back("avx512 vbmi", calmora::RowKernelsAvx512Vbmi());
#endif
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 60; ++round) {
        const int width = 34 + static_cast<int>(random() % 200), height = 1 + static_cast<int>(random() % 12);
        const RandomCase c = MakeRandomCase(width, height, random);
        const SmoothingParameters& p = c.p;
        if (calmora::SmoothingPathFor(p, width, height, CpuLevel::kAvx512) != CpuLevel::kAvx512) continue;
        const ptrdiff_t sourcePitch = c.source.pitch, destinationPitch = c.expected.pitch;
        for (const auto& [name, kernels] : sets) {
            ASSERT_NE(kernels, nullptr) << name;
            PaddedFrame out(width, height, destinationPitch);
            ASSERT_TRUE(calmora::SmoothWithKernels(*kernels, c.source.bytes.data(), sourcePitch, out.bytes.data(),
                                                   destinationPitch, width, height, p));
            EXPECT_TRUE(SameBytes(out, c.expected)) << name << " " << width << "x" << height << " t " << p.threshold
                                                    << " radius " << p.radius << " perChannel " << p.perChannel
                                                    << " showNoise " << p.showNoise;
        }
    }
}
#endif

TEST(CalmoraSmoothing, EachBitmapUsesItsOwnPitch) {
    // The destination rows lie further apart than the source rows (and the other way
    // round): the result is the packed result, and no gap byte is written.
    std::mt19937 random(11);
    for (int diameter = 0; diameter < 3; ++diameter)
        for (CpuLevel path : Paths()) {
            const int width = 45, height = 6;
            PaddedFrame packedSource(width, height, 4 * width);
            FillRandom(packedSource, random);
            PaddedFrame packed(width, height, 4 * width);
            calmora::Smooth(packedSource.bytes.data(), 4 * width, packed.bytes.data(), 4 * width, width, height,
                            Parameters(3, diameter), path);
            for (const auto& [sourceGap, destinationGap] : {std::pair{0, 64}, std::pair{64, 0}, std::pair{12, 40}}) {
                PaddedFrame source(width, height, 4 * width + sourceGap);
                for (int y = 0; y < height; ++y) std::memcpy(source.Row(y), packedSource.Row(y), 4 * width);
                support::GuardedFrame out(width, height, destinationGap / 4, 0xA5A5A5A5u);
                calmora::Smooth(source.bytes.data(), source.pitch, out.MemoryRow(0), out.pitch(), width, height,
                                Parameters(3, diameter), path);
                const auto written = support::PixelView::Rows(out.MemoryRow(0), out.pitch(), width, height);
                EXPECT_TRUE(support::SamePixels(written, packed.Pixels())) << diameter;
                EXPECT_TRUE(out.GuardsIntact()) << "a gap or a row beyond the frame written";
            }
        }
}

}  // namespace

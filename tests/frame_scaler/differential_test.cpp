// Every pass implementation of this machine against the reference passes, byte for
// byte, on random sizes, pitches, modes, scales and offsets (seeds printed on failure).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "frame_scaler/frame_scaler.h"
#include "frame_scaler/pass_kernels.h"
#include "scaler_test_support.h"
#include "support/frame_diff.h"
#include "support/guarded_frame.h"

namespace frame_scaler {
namespace {

using testing::TestBitmap;

// Modes per axis, extents and offsets as doubles, plus the integer bitmap sizes and row padding.
struct RandomCase {
    int32_t horizontal, vertical;
    double dw, dh, sw, sh, ox, oy;
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight, sourcePad, destinationPad;
};

// Every draw comes from the one generator, so a seed fixes the case and the source pixels drawn
// after it.
RandomCase MakeCase(std::mt19937& random) {
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RandomCase c{};
    c.horizontal = integer(0, 8);
    // One case in three uses the same mode on both axes; otherwise each axis gets its own mode,
    // from 0 to 8.
    c.vertical = random() % 3 == 0 ? c.horizontal : integer(0, 8);
    // One case in eight gets a wide source of 100 to 400 pixels.
    const bool large = random() % 8 == 0;
    c.sourceWidth = large ? integer(100, 400) : integer(1, 40);
    c.sourceHeight = integer(1, 30);
    // Half the time the extent equals the bitmap size; otherwise it is fractional and may reach 3
    // pixels past the edge.
    c.sw = random() % 2 ? c.sourceWidth : uniform(0.5, c.sourceWidth + 3.0);
    c.sh = random() % 2 ? c.sourceHeight : uniform(0.5, c.sourceHeight + 3.0);
    const double scaleX = random() % 4 == 0 ? 1.0 : uniform(0.15, 4.0);
    const double scaleY = random() % 4 == 0 ? 1.0 : uniform(0.15, 4.0);
    // The 0.6 floor keeps extents positive: sw 0.5 at scale 0.15 gives 0.075, which is raised to
    // 0.6.
    c.dw = std::max(0.6, c.sw * scaleX);
    c.dh = std::max(0.6, c.sh * scaleY);
    // The bitmap lies within 3 pixels of the extent but is at least 1 pixel: dw 0.6 truncates to
    // 0, and -3 to 3 is added, giving 1 to 3.
    c.destinationWidth = std::max(1, static_cast<int>(c.dw) + integer(-3, 3));
    c.destinationHeight = std::max(1, static_cast<int>(c.dh) + integer(-3, 3));
    c.sourcePad = integer(0, 3);
    c.destinationPad = integer(0, 3);
    // Offsets are zero in a quarter of cases and whole numbers in a quarter; the rest are
    // fractional and can reach 1.5 extents past either edge.
    switch (random() % 4) {
    case 0: c.ox = c.oy = 0; break;
    case 1: c.ox = integer(-6, 6); c.oy = integer(-6, 6); break;
    default: c.ox = uniform(-1.5 * c.sw - 3, 1.5 * c.sw + 3); c.oy = uniform(-1.5 * c.sh - 3, 1.5 * c.sh + 3); break;
    }
    return c;
}

TEST(FrameScalerDifferential, EveryPassImplementationMatchesTheReference) {
    // Every level above plain that is built for this machine is tested; the test fails outright if
    // there are none.
    const platform::CpuLevelList levels = PassKernelLevels().AbovePlain();
    ASSERT_FALSE(levels.empty()) << "no fast passes built for this machine";
    std::printf("fast levels tested:");
    for (platform::CpuLevel level : levels) std::printf(" %d", static_cast<int>(level));
    std::printf("\n");
#if defined(_WIN32)
    const int iterations = 400;
#else
    const int iterations = 4000;
#endif
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // The seed depends only on the iteration, so the seed printed with a failure rebuilds the
        // exact case.
        const uint32_t seed = 1000u + static_cast<uint32_t>(iteration);
        std::mt19937 random(seed);
        const RandomCase c = MakeCase(random);
        TestBitmap source(c.sourceWidth, c.sourceHeight, c.sourcePad);
        source.FillRandom(random);
        // The destination padding is filled with 0x5a5a5a5a, so GuardsIntact can detect any write
        // outside the picture.
        support::GuardedFrame expected(c.destinationWidth, c.destinationHeight, c.destinationPad, 0x5a5a5a5au);
        FrameScaler reference;
        reference.UseCpuLevel(platform::CpuLevel::kPlain);
        reference.Setup(c.horizontal, c.vertical, c.dw, c.dh, c.sw, c.sh);
        const bool expectedResult = reference.Process(expected.bitmap(), source.Bitmap(), c.ox, c.oy);
        ASSERT_TRUE(expected.GuardsIntact()) << "the reference wrote outside the picture, seed " << seed;
        for (platform::CpuLevel level : levels) {
            support::GuardedFrame actual(c.destinationWidth, c.destinationHeight, c.destinationPad, 0x5a5a5a5au);
            FrameScaler fast;
            fast.UseCpuLevel(level);
            fast.Setup(c.horizontal, c.vertical, c.dw, c.dh, c.sw, c.sh);
            const bool actualResult = fast.Process(actual.bitmap(), source.Bitmap(), c.ox, c.oy);
            // The return values must also agree, including cases where both report false.
            ASSERT_EQ(actualResult, expectedResult) << "seed " << seed;
            ASSERT_TRUE(support::SamePixels(actual.bitmap(), expected.bitmap()))
                << "seed " << seed << " level " << static_cast<int>(level) << " modes " << c.horizontal << ","
                << c.vertical << " extents " << c.dw << "x" << c.dh << " from " << c.sw << "x" << c.sh << " bitmaps "
                << c.destinationWidth << "x" << c.destinationHeight << " from " << c.sourceWidth << "x"
                << c.sourceHeight << " offset " << c.ox << "," << c.oy;
            ASSERT_TRUE(actual.GuardsIntact()) << "padding written, seed " << seed;
        }
    }
}

// The reference passes give the same bytes in the native and the Windows build: the
// planning uses doubles only in ways both builds compute alike.
TEST(FrameScalerDifferential, ReferenceOutputIsTheSameInEveryBuild) {
    // FNV-1a over 64 bits: the standard offset basis, with 1099511628211 as the prime.
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const RandomCase c = MakeCase(random);
        TestBitmap source(c.sourceWidth, c.sourceHeight, c.sourcePad);
        source.FillRandom(random);
        TestBitmap destination(c.destinationWidth, c.destinationHeight, c.destinationPad, 0x5a5a5a5au);
        FrameScaler reference;
        reference.UseCpuLevel(platform::CpuLevel::kPlain);
        reference.Setup(c.horizontal, c.vertical, c.dw, c.dh, c.sw, c.sh);
        const bool result = reference.Process(destination.Bitmap(), source.Bitmap(), c.ox, c.oy);
        // The result flag is mixed in as 1 or 2, so a true and a false result give different
        // hashes even when the pixels match.
        hash = (hash ^ (result ? 1u : 2u)) * 1099511628211ull;
        for (uint32_t pixel : destination.Memory()) hash = (hash ^ pixel) * 1099511628211ull;
    }
    std::printf("reference output checksum %016llx\n", static_cast<unsigned long long>(hash));
    // The constant is fixed, so any build whose reference pixels differ by even one byte fails
    // here.
    EXPECT_EQ(hash, 0xfe752868b199f5f9ull);
}

}  // namespace
}  // namespace frame_scaler

// The rotation's interior runs on every instruction set built in and available
// give the bytes of the plain run, on random angles, sizes and positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "filters/rireda/rotation.h"
#include "frame_scaler/kernels.h"

namespace {

using platform::CpuLevel;

// The interior-run levels above the plain path; every comparison below runs each of these against
// the plain C run, so an empty list leaves nothing to compare.
platform::CpuLevelList FasterLevels() { return rireda::InteriorRunLevels().AbovePlain(); }

// A fresh seed each run gives new inputs each time; printing it lets a failing run be repeated
// with that seed.
uint32_t Seed() {
    const uint32_t seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    return seed;
}

TEST(RiredaRotationSimd, FasterRunsAreRealAndDifferFromPlain) {
    const auto levels = FasterLevels();
    // On a machine with only the plain path there is no second run to check, so the test is
    // skipped rather than passed.
    if (levels.empty()) GTEST_SKIP() << "no instruction set beyond the plain path here";
    std::printf("faster levels tested:");
    for (CpuLevel level : levels) std::printf(" %d", static_cast<int>(level));
    std::printf("\n");
    for (CpuLevel level : levels) {
        // The lookup must hand back an entry for the level asked for, and its kernel must not be
        // the plain function itself, or the comparison test would compare the C run with itself
        // and always pass.
        EXPECT_EQ(rireda::InteriorRunFor(level).level, level);
        EXPECT_NE(rireda::InteriorRunFor(level).kernels, &rireda::InteriorRun_C);
    }
}

// Runs placed against the end of the source block, any count, any position whose
// taps lie inside, any steps.
TEST(RiredaRotationSimd, InteriorRunsGiveThePlainBytes) {
    const uint32_t seed = Seed();
    std::mt19937 random(seed);
    // One entry of 8 int16 values for each of 256 phases, in the layout the rotation test checks.
    std::vector<int16_t> weights(256 * 8);
    frame_scaler::BuildCubicWeights(weights.data(), -0.75, true);
#if defined(_WIN32)
    const int trials = 150;
#else
    const int trials = 3000;
#endif
    for (int trial = 0; trial < trials; ++trial) {
        // Width and height lie in [4, 63]; the pitch adds 0 to 4 padding pixels of 4 bytes each.
        const int32_t width = 4 + static_cast<int32_t>(random() % 60);
        const int32_t height = 4 + static_cast<int32_t>(random() % 60);
        const int32_t pitch = 4 * (width + static_cast<int32_t>(random() % 5));
        // The last row holds exactly width pixels with no padding after it, so a run near the
        // bottom-right corner touches the very end of the vector. Example: width 10, height 5,
        // pitch 48 gives 48·4 + 40 = 232 bytes.
        std::vector<uint8_t> block(static_cast<size_t>(pitch) * (height - 1) + 4 * width);
        for (uint8_t& b : block) b = static_cast<uint8_t>(random());
        // A straight line between two points whose taps lie inside: x in [1, width − 2), y likewise.
        auto inside = [&](int32_t extent) {
            return (int64_t{1} << 32) + static_cast<int64_t>(random() % (static_cast<uint64_t>(extent - 3) << 32));
        };
        // A count from 1 to 17 covers single samples as well as runs longer than one vector's
        // worth.
        const int32_t count = 1 + static_cast<int32_t>(random() % 17);
        const int64_t x0 = inside(width), y0 = inside(height), x1 = inside(width), y1 = inside(height);
        // The steps divide the distance by count − 1, so the last sample lands on the end point up
        // to truncation. Example: x0 = 1.5, x1 = 3.5 and count 3 give a step of 1.0. With one
        // sample both steps are 0.
        const int64_t stepX = count > 1 ? (x1 - x0) / (count - 1) : 0;
        const int64_t stepY = count > 1 ? (y1 - y0) / (count - 1) : 0;
        std::vector<uint32_t> expected(count), actual(count);
        // The plain C run is the reference every faster level must match byte for byte.
        rireda::InteriorRun_C(block.data(), pitch, x0, y0, stepX, stepY, count, weights.data(), expected.data());
        for (CpuLevel level : FasterLevels()) {
            // Filling with a marker makes any pixel the kernel fails to write show up as a
            // mismatch instead of matching a leftover value.
            std::fill(actual.begin(), actual.end(), 0xDEADBEEFu);
            rireda::InteriorRunFor(level).kernels(block.data(), pitch, x0, y0, stepX, stepY, count, weights.data(),
                                                  actual.data());
            // The first mismatch stops the test, and the message carries the seed, trial and level
            // needed to replay it.
            ASSERT_EQ(actual, expected) << "seed " << seed << " trial " << trial << " level " << static_cast<int>(level);
        }
    }
}

TEST(RiredaRotationSimd, WholeRotationsGiveThePlainBytes) {
    const uint32_t seed = Seed();
    std::mt19937 random(seed);
#if defined(_WIN32)
    const int trials = 6;
#else
    const int trials = 40;
#endif
    for (int trial = 0; trial < trials; ++trial) {
        // Sides from 1 to 90 include pictures too small to have any interior. The pitch adds 0 to
        // 3 padding pixels.
        const int32_t side = 1 + static_cast<int32_t>(random() % 90);
        const int32_t pitch = 4 * side + 4 * static_cast<int32_t>(random() % 4);
        std::vector<uint32_t> source(static_cast<size_t>(pitch / 4) * side);
        for (uint32_t& v : source) v = random();
        plugin_api::FrameBitmap sourceRecord{}, destinationRecord{};
        sourceRecord.data = source.data();
        sourceRecord.depth = 32;
        sourceRecord.width = sourceRecord.height = side;
        sourceRecord.pitch = pitch;
        // The modulo is the padding in bytes at the end of each row.
        sourceRecord.modulo = pitch - 4 * side;
        // The destination shares the source's geometry, and only its data pointer changes between
        // the reference and each level.
        destinationRecord = sourceRecord;
        rireda::RotationState state{};
        // Angle codes cover the whole 32-bit range. The fill colour keeps only the low 24 bits.
        state.angleCode = static_cast<uint32_t>(random());
        state.fillColour = static_cast<uint32_t>(random()) & 0xFFFFFFu;
        // Planning must succeed before any render. Its tables serve every level of this trial and
        // are released at the end of the trial.
        ASSERT_EQ(rireda::PlanRotation(state, side, side), 0);
        std::vector<uint32_t> expected(source.size()), actual(source.size());
        destinationRecord.data = expected.data();
        // The plain level gives the reference picture.
        rireda::RenderRotation(state, destinationRecord, sourceRecord, CpuLevel::kPlain);
        for (CpuLevel level : FasterLevels()) {
            std::fill(actual.begin(), actual.end(), 0u);
            destinationRecord.data = actual.data();
            rireda::RenderRotation(state, destinationRecord, sourceRecord, level);
            ASSERT_EQ(actual, expected) << "seed " << seed << " side " << side << " code " << state.angleCode;
        }
        // Each trial plans a new state, so its tables are released before the next trial plans
        // again.
        rireda::ReleaseRotation(state);
    }
}

}  // namespace

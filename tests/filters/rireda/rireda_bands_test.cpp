// A frame in bands of rows on several threads: the same bytes as on the calling
// thread alone, for any number of threads, through every stage of the pipeline.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "filters/rireda/pipeline.h"
#include "platform/threads/band_pool.h"
#include "support/guarded_frame.h"

namespace {

using rireda::MotionParameters;
using support::GuardedFrame;

GuardedFrame RandomImage(int32_t w, int32_t h, std::mt19937& random) {
    GuardedFrame image(w, h, 2);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x) image.Memory(x, row) = random();
    return image;
}

// All bytes of the output, gaps (the pipeline clears them) and guards included; empty
// when a guard row was written.
std::vector<uint8_t> Render(const MotionParameters& p, GuardedFrame& source, int32_t w, int32_t h, int32_t frame,
                            platform::BandPool* pool) {
    GuardedFrame out(w, h, 1, 0x5A5A5A5Au);
    if (pool != nullptr) rireda::RenderFrame(p, source.bitmap(), out.bitmap(), frame, *pool);
    else rireda::RenderFrame(p, source.bitmap(), out.bitmap(), frame);
    if (!out.GuardRowsIntact()) return {};
    return out.Snapshot();
}

MotionParameters RandomSettings(std::mt19937& random, int32_t w, int32_t h) {
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    MotionParameters p = rireda::DefaultParameters();
    p.outputWidth = w;
    p.outputHeight = h;
    p.startFrame = 0;
    p.endFrame = 10;
    p.startZoom = static_cast<float>(uniform(20, 400));
    p.endZoom = static_cast<float>(uniform(20, 400));
    // Half the cases without rotation: the zoom stage then ends in the window.
    const bool rotate = integer(0, 1) == 1;
    p.startRotation = rotate ? static_cast<float>(uniform(-200, 200)) : 0.0f;
    p.endRotation = rotate ? static_cast<float>(uniform(-200, 200)) : 0.0f;
    p.startX = integer(-30, 30);
    p.startY = integer(-30, 30);
    p.endX = integer(-30, 30);
    p.endY = integer(-30, 30);
    p.filterMode = integer(0, 7);
    return p;
}

TEST(RiredaBands, ConcurrentFramesMatchTheCallingThreadAlone) {
    std::vector<std::unique_ptr<platform::BandPool>> pools;
    for (int threads : {1, 2, 3, 7}) pools.push_back(std::make_unique<platform::BandPool>(threads, 1));
    // Output sizes: unequal bands, fewer rows than threads, one row, one column.
    const std::pair<int32_t, int32_t> outputs[] = {{31, 17}, {9, 3}, {1, 9}, {17, 1}, {20, 26}};
    std::mt19937 random(77);
    for (const auto& [w, h] : outputs) {
        GuardedFrame source = RandomImage(37, 23, random);
        std::vector<MotionParameters> settings;
        MotionParameters window = rireda::DefaultParameters();  // neither zoom nor rotation
        window.outputWidth = w;
        window.outputHeight = h;
        window.startX = 3;
        window.endX = -7;
        window.startY = -2;
        window.endY = 5;
        window.startFrame = 0;
        window.endFrame = 10;
        settings.push_back(window);
        for (int i = 0; i < 7; ++i) settings.push_back(RandomSettings(random, w, h));
        for (const MotionParameters& p : settings) {
            for (int32_t frame : {0, 7}) {
                const std::vector<uint8_t> alone = Render(p, source, w, h, frame, nullptr);
                ASSERT_FALSE(alone.empty());
                for (auto& pool : pools)
                    ASSERT_EQ(Render(p, source, w, h, frame, pool.get()), alone)
                        << w << "x" << h << ", zoom " << p.startZoom << "-" << p.endZoom << ", rotation "
                        << p.startRotation << "-" << p.endRotation << ", mode " << p.filterMode << ", frame "
                        << frame << ", " << pool->threads() << " threads";
            }
        }
    }
}

}  // namespace

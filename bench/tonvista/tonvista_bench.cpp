// Tonvista's Run at 1920x1080 per mapping path, and a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "tonvista/levels.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Built once, on the first call, from a fixed seed; each benchmark calls it before its timed loop,
// so building the frame stays out of the timings.
const std::vector<uint32_t>& Frame() {
    static const std::vector<uint32_t> frame = [] {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        std::mt19937 random(3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Gray 60..186: a diagonal ramp of 60..179 plus noise 0..7, copied into the three
                // low bytes, with an opaque top byte.
                const uint32_t base = 60 + (x + y) % 120, noise = random() % 8;
                pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | (base + noise) * 0x010101u;
            }
        return pixels;
    }();
    return frame;
}

void Report(benchmark::State& state) {
    // Items and the rate counter both count iterations times 1920 * 1080 pixels; kIsRate divides
    // by the elapsed time, so Mpixel/s is megapixels a second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> out(Frame().size());
    for (auto _ : state) {
        // 8,294,400 bytes a pass.
        std::memcpy(out.data(), Frame().data(), Frame().size() * 4);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state);
}

// mapRow is the row mapper handed to CorrectLevels, chosen at registration below.
void Run(benchmark::State& state, tonvista::MapRowFunction mapRow) {
    std::vector<uint32_t> out(Frame().size());
    const tonvista::PixelRows rows{reinterpret_cast<const uint8_t*>(Frame().data()), kWidth, kHeight, kWidth * 4};
    for (auto _ : state) {
        tonvista::CorrectLevels(rows, reinterpret_cast<uint8_t*>(out.data()), kWidth * 4, {20, 20, 50, 0, 0, 0, 0, 0},
                                mapRow);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state);
}

// The counting pass alone, the larger share of Run.
void Count(benchmark::State& state) {
    const tonvista::PixelRows rows{reinterpret_cast<const uint8_t*>(Frame().data()), kWidth, kHeight, kWidth * 4};
    tonvista::LaneCounts counts;
    for (auto _ : state) {
        tonvista::CountLanes(rows, counts);
        // Keeps the otherwise unread counts from being optimized away.
        benchmark::DoNotOptimize(counts);
    }
    Report(state);
}

}  // namespace

BENCHMARK(Count)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
// The same Run with the plain C mapper and with the one BestMapRow returns.
BENCHMARK_CAPTURE(Run, plain, tonvista::MapRow_C)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, best, tonvista::BestMapRow())->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

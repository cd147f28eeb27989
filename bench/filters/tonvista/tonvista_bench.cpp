// Tonvista's Run at 1920x1080 for each kernel set, its analysis (the points) alone, and a memcpy
// of the same frame into the same destination (both warm), for a ratio that holds on a
// noisy machine. Two frames: a smooth picture with light noise, and full noise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filters/tonvista/levels.h"

namespace {

// Size of both pictures and of the shared destination. Each case counts 2,073,600 pixels per
// iteration.
constexpr int kWidth = 1920, kHeight = 1080;
// One fixed settings value shared by Run, Points and Bands.
constexpr tonvista::LevelSettings kSettings{20, 20, 50, 0, 0, 0, 0, 0};

// Used both as the benchmark argument and as the index into Frame's array.
enum Picture { kSmooth = 0, kNoise = 1 };

std::vector<uint32_t> MakeFrame(int picture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    // Seed 3 for both pictures. The noise picture draws from the same sequence.
    std::mt19937 random(3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // base is a diagonal ramp from 60 to 179, and noise is 0..7. At x = 100, y = 50, base
            // is 60 + 150 % 120 = 90.
            const uint32_t base = 60 + (x + y) % 120, noise = random() % 8;
            // The smooth picture repeats one value in all three lanes (93 becomes 0x5D5D5D). The
            // noise picture takes 24 random bits. The top byte is always 0xFF.
            pixels[static_cast<size_t>(y) * kWidth + x] =
                0xFF000000u | (picture == kSmooth ? (base + noise) * 0x010101u : random() & 0xFFFFFF);
        }
    return pixels;
}

// Both pictures are built on the first call and shared by every case. Callers reach it before
// their timed loop, so building is never timed.
const std::vector<uint32_t>& Frame(int picture) {
    static const std::vector<uint32_t> frames[2] = {MakeFrame(kSmooth), MakeFrame(kNoise)};
    return frames[picture];
}

// Wraps the chosen picture as bytes with width, height and a stride of 1920 × 4 = 7680 bytes.
tonvista::PixelRows Rows(int picture) {
    return {reinterpret_cast<const uint8_t*>(Frame(picture).data()), kWidth, kHeight, kWidth * 4};
}

// Shared by Memcpy and Run, so both write into memory that earlier cases have already touched.
std::vector<uint32_t>& Destination() {
    static std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    return out;
}

// Sets both items per second and Mpixel/s from the same pixel count.
void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void Memcpy(benchmark::State& state) {
    const std::vector<uint32_t>& frame = Frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::memcpy(Destination().data(), frame.data(), frame.size() * 4);
        benchmark::ClobberMemory();
    }
    Report(state);
}

// The label shows the name of the kernel set LevelKernelsFor returns, which can differ from the
// registered level name.
void Run(benchmark::State& state, platform::CpuLevel level) {
    const tonvista::LevelKernels& kernels = tonvista::LevelKernelsFor(level);
    state.SetLabel(kernels.name);
    const tonvista::PixelRows rows = Rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Passing &kernels forces this set. Bands passes nullptr instead.
        tonvista::CorrectLevels(rows, reinterpret_cast<uint8_t*>(Destination().data()), kWidth * 4,
                                kSettings, &kernels);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void Points(benchmark::State& state, platform::CpuLevel level) {
    const tonvista::LevelKernels& kernels = tonvista::LevelKernelsFor(level);
    state.SetLabel(kernels.name);
    const tonvista::PixelRows rows = Rows(static_cast<int>(state.range(0)));
    // Budgets depend only on pixel count and settings, so they are computed once outside the loop.
    const tonvista::PointBudgets budgets = tonvista::PointBudgetsFor(kWidth * kHeight, kSettings);
    tonvista::LanePoints points[tonvista::kLanes];
    for (auto _ : state) {
        // Times only the analysis that fills one LanePoints per lane, without writing any pixels.
        kernels.points(rows, budgets, points);
        // Keeps the results live so the analysis is not dropped.
        benchmark::DoNotOptimize(points);
    }
    Report(state);
}

/// A smooth frame at 1920x1080 or 3840x2160 in bands of rows on `threads` threads (the pool
/// the plug-in's Run makes), the best kernels.
void Bands(benchmark::State& state, int width, int height, int threads) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height), out(pixels.size());
    std::mt19937 random(3);
    // The same ramp as MakeFrame, with x = i % width and y = i / width taken from the flat index.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (60 + (i % static_cast<size_t>(width) + i / static_cast<size_t>(width)) % 120 +
                                   random() % 8) * 0x010101u;
    const tonvista::PixelRows rows{reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4};
    // The pool is built before timing, so thread start-up is excluded.
    platform::BandPool pool(threads);
    for (auto _ : state) {
        // nullptr leaves the choice of kernels to CorrectLevels.
        tonvista::CorrectLevels(rows, reinterpret_cast<uint8_t*>(out.data()), width * 4, kSettings, nullptr, pool);
        benchmark::ClobberMemory();
    }
    // Counts this frame's own size. 3840 × 2160 is 8.2944 Mpixel per iteration.
    state.counters["Mpixel/s"] = benchmark::Counter(width * static_cast<double>(height) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// With --benchmark_repetitions=N, the fastest repetition: the least disturbed by other load.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Two cases per benchmark, one for each picture, since range(0) selects the frame. The "min"
// statistic appears only when repetitions are requested.
void Register(benchmark::internal::Benchmark* b) {
    b->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register(benchmark::RegisterBenchmark("Memcpy", Memcpy));
    // All four levels are registered for Points and Run, whatever this machine supports.
    const std::pair<const char*, platform::CpuLevel> levels[] = {{"plain", platform::CpuLevel::kPlain},
                                                                  {"sse2", platform::CpuLevel::kSse2},
                                                                  {"avx2", platform::CpuLevel::kAvx2},
                                                                  {"avx512", platform::CpuLevel::kAvx512}};
    for (const auto& [name, level] : levels)
        Register(benchmark::RegisterBenchmark((std::string("Points/") + name).c_str(), Points, level));
    for (const auto& [name, level] : levels)
        Register(benchmark::RegisterBenchmark((std::string("Run/") + name).c_str(), Run, level));
    // Banded cases take no picture argument, so they call ComputeStatistics directly instead of
    // going through Register.
    for (const auto& size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int threads : {1, 2}) {
            const std::string name = "Bands/" + std::to_string(size.first) + "x" + std::to_string(size.second) + "/" +
                                     std::to_string(threads) + "-threads";
            benchmark::RegisterBenchmark(name.c_str(), Bands, size.first, size.second, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", Fastest);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

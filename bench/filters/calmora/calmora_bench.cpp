// Calmora smoothing at 1920x1080: every instruction-set path, window and
// weighting, the plug-in's own Run through the loader, and a memcpy of the same
// frame in the same run as the yardstick. Rates in Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filters/calmora/smoothing.h"
#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace {

// Frame size for every case except Bands. SetRate counts 1920 × 1080 = 2,073,600 pixels, which is
// 2.0736 Mpixel per iteration.
constexpr int kWidth = 1920, kHeight = 1080;

/// A picture with soft gradients, hard edges and noise, so every weight range occurs.
std::vector<uint32_t> TestPicture() {
    // One uint32_t per pixel, row-major with no row padding. The size is computed in size_t.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    // The fixed seed 42 makes the picture the same in every run and every case, so the rates can
    // be compared.
    std::mt19937 random(42);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Checkerboard of 160 × 120 blocks that adds 0 or 60 to each lane. For example, x =
            // 170, y = 0 gives (1 + 0) % 2 = 1, so 60 is added. This makes the hard edges at block
            // borders.
            const int block = ((x / 160) + (y / 120)) % 2 ? 60 : 0;
            // The top byte is 0x80 in every pixel. Only the low three bytes carry lanes.
            uint32_t pixel = 0x80000000u;
            for (int lane = 0; lane < 3; ++lane) {
                // Each lane ramps across x with its own slope (lane + 1)/30, and down y by y/12,
                // with noise from -8 to +8 added.
                int v = 40 + block + (x * (lane + 1)) / 30 + y / 12 + static_cast<int>(random() % 17) - 8;
                // Clamped to 0..255. At the bottom-right corner of a 60 block, lane 2 gives 40 +
                // 60 + 191 + 89 = 380 before noise, which clamps to 255.
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                // Lane 0 goes in bits 0-7, lane 1 in bits 8-15 and lane 2 in bits 16-23.
                pixel |= static_cast<uint32_t>(v) << (8 * lane);
            }
            pixels[static_cast<size_t>(y) * kWidth + x] = pixel;
        }
    return pixels;
}

// kIsIterationInvariantRate multiplies the per-iteration value by the iteration count and divides
// by elapsed time. The value is therefore the pixels of one frame, in millions.
void SetRate(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Memcpy(benchmark::State& state) {
    plugin_host::Frame source(kWidth, kHeight), destination(kWidth, kHeight);
    // The picture is loaded once before timing, so only the copy is measured.
    source.LoadTopDown(TestPicture().data());
    for (auto _ : state) {
        // Copies 1920 × 4 × 1080 = 8,294,400 bytes, treating rows as kWidth × 4 bytes apart. This
        // is the same stride Smooth passes.
        std::memcpy(destination.bitmap().data, source.bitmap().data, static_cast<size_t>(kWidth) * kHeight * 4);
        // Keeps the compiler from dropping or merging the stores of repeated iterations.
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// diameter is an index 0..2 into the tables below and into the window names, not a pixel count.
void Smooth(benchmark::State& state, platform::CpuLevel level, int diameter, bool perChannel) {
    // Frames as the host allocates them (aligned, on huge pages where the system has them).
    plugin_host::Frame source(kWidth, kHeight), destination(kWidth, kHeight);
    source.LoadTopDown(TestPicture().data());
    calmora::SmoothingParameters p;  // level 2
    // The three arrays are indexed together. Radius 1, 2 and 3 give the 3x3, 5x5 and 7x7 windows,
    // each with its own multiplier and shift pair.
    const int radius[] = {1, 2, 3}, multiplier[] = {7, 5, 21}, shift[] = {6, 7, 10};
    p.radius = radius[diameter];
    p.normMultiplier = multiplier[diameter];
    p.normShift = shift[diameter];
    p.perChannel = perChannel;
    // If the path chosen for these parameters and this size is not the requested one, the case is
    // skipped instead of timing another path.
    if (calmora::SmoothingPathFor(p, kWidth, kHeight, level) != level) {
        state.SkipWithError("this path is not available here");
        return;
    }
    for (auto _ : state) {
        calmora::Smooth(source.bitmap().data, kWidth * 4, destination.bitmap().data, kWidth * 4, kWidth, kHeight, p,
                        level);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

/// A frame at 1920x1080 or 3840x2160 in bands of rows on `threads` threads (the pool the
/// plug-in's Run makes), the best path, the default 5x5 window.
void Bands(benchmark::State& state, int width, int height, int threads) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::mt19937 random(42);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x80000000u | (60 + (i % static_cast<size_t>(width)) / 16 + random() % 17) * 0x010101u;
    plugin_host::Frame source(width, height), destination(width, height);
    source.LoadTopDown(pixels.data());
    const calmora::SmoothingParameters p;  // level 2, 5x5
    // The pool is built before the loop, so thread start-up is not timed.
    platform::BandPool pool(threads);
    for (auto _ : state) {
        calmora::Smooth(source.bitmap().data, width * 4, destination.bitmap().data, width * 4, width, height, p, pool);
        benchmark::ClobberMemory();
    }
    // Uses this frame's own size, so the 3840x2160 cases count 8.2944 Mpixel per iteration.
    state.counters["Mpixel/s"] = benchmark::Counter(width * static_cast<double>(height) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

/// The plug-in's Run as the host calls it (best path the machine and FILTERS_CPU allow).
void PluginRun(benchmark::State& state, const char* line) {
    // Declared before the instance, so it is destroyed after it, by reverse declaration order.
    plugin_host::PluginLibrary library(PluginPath("Calmora"));
    plugin_host::FilterInstance instance(library.filter(), kWidth, kHeight);
    // The text line comes from RegisterAll, for example "Config(2, 1, 0)".
    instance.Configure(line);
    plugin_host::Frame source(kWidth, kHeight), destination(kWidth, kHeight);
    source.LoadTopDown(TestPicture().data());
    // Prepare runs once before the loop and is not timed.
    instance.Prepare(kWidth, kHeight);
    for (auto _ : state) {
        instance.Run(source, destination, 0);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void RegisterAll() {
    benchmark::RegisterBenchmark("Memcpy/1920x1080", Memcpy)->Unit(benchmark::kMillisecond);
    const struct {
        platform::CpuLevel level;
        const char* name;
    } paths[] = {{platform::CpuLevel::kPlain, "plain"},
                 {platform::CpuLevel::kSse2, "sse2"},
                 {platform::CpuLevel::kAvx2, "avx2"},
                 {platform::CpuLevel::kAvx512, "avx512"}};
    const char* windows[] = {"3x3", "5x5", "7x7"};
    for (const auto& path : paths) {
        // Paths missing from KernelLevels are not registered at all. Paths present but not chosen
        // for a case are skipped at run time in Smooth.
        if (!calmora::KernelLevels().Contains(path.level)) continue;
        for (int diameter = 0; diameter < 3; ++diameter)
            for (bool perChannel : {false, true}) {
                // Gives names such as "Smooth/avx2/5x5/joint".
                const std::string name = std::string("Smooth/") + path.name + "/" + windows[diameter] +
                                         (perChannel ? "/per-channel" : "/joint");
                auto* b = benchmark::RegisterBenchmark(name.c_str(), Smooth, path.level, diameter, perChannel);
                b->Unit(benchmark::kMillisecond);
                // The plain path runs a single iteration per case.
                if (path.level == platform::CpuLevel::kPlain) b->Iterations(1);
            }
    }
    // Four Bands cases: two sizes times one or two threads.
    for (const auto& size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int threads : {1, 2}) {
            const std::string name = "Bands/" + std::to_string(size.first) + "x" + std::to_string(size.second) + "/" +
                                     std::to_string(threads) + "-threads";
            // Real time is used because the work spreads over pool threads, beyond the main
            // thread's CPU time.
            benchmark::RegisterBenchmark(name.c_str(), Bands, size.first, size.second, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    // The two runs differ only in the second field of the Config line.
    benchmark::RegisterBenchmark("PluginRun/defaults", PluginRun, "Config(2, 1, 0)")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PluginRun/3x3", PluginRun, "Config(2, 0, 0)")->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // Registration comes before Initialize. Initialize removes the --benchmark flags it reads from
    // argv.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The Rireda rotation renderer per instruction set, and the whole frame pipeline,
// at 1080p output, single-threaded, with a memcpy of the same frame in the same run
// for a ratio that holds on a noisy machine; the whole frame also at 1080p and 2160p
// in bands of rows on 1 and 2 threads.
//   rotation_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "filters/rireda/pipeline.h"
#include "filters/rireda/rotation.h"
#include "platform/threads/band_pool.h"

namespace {

// Output size of the rotation and single-threaded frame cases. The copy moves 1920 × 1080 × 4 =
// 8,294,400 bytes.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A square source of side s with random pixels, plus a FrameBitmap record that describes it.
struct Square {
    // pitch is in bytes. It comes from RotationSquare and may exceed 4 × side.
    int32_t side, pitch;
    std::vector<uint32_t> pixels;
    // Value-initialized, so every field the constructor does not set is zero.
    plugin_api::FrameBitmap record{};
    explicit Square(int32_t s) : side(s), pitch(static_cast<int32_t>(rireda::RotationSquare(s, 0).pitch)) {
        // pitch / 4 pixels per row for s rows, so any row padding is part of the buffer.
        pixels.resize(static_cast<size_t>(pitch / 4) * s);
        // Fixed seed 5 gives the same source content in every run.
        std::mt19937 random(5);
        for (uint32_t& v : pixels) v = random();
        record.data = pixels.data();
        record.depth = 32;
        record.width = record.height = s;
        record.pitch = pitch;
        // modulo is the padding in bytes at the end of each row. A pitch of 4 × s + 64 would give
        // 64.
        record.modulo = pitch - 4 * s;
    }
};

// The middle 1920 × 1080 of a square of the output's diagonal, turned by 10 degrees,
// as the rotation stage renders it.
void RenderRotationMiddle(benchmark::State& state, platform::CpuLevel level) {
    // Levels outside InteriorRunLevels report as skipped rather than timing something else.
    if (!rireda::InteriorRunLevels().Contains(level)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    const int32_t side = static_cast<int32_t>(rireda::RotationSquare(kWidth, kHeight).side);
    Square window(side);
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    // Copies depth and the other fields from the source record, then overrides them to describe
    // the tightly packed 1920 × 1080 output.
    plugin_api::FrameBitmap destination = window.record;
    destination.data = out.data();
    destination.width = kWidth;
    destination.height = kHeight;
    destination.pitch = 4 * kWidth;
    destination.modulo = 0;
    // Value-initialized, then given the angle and planned before timing.
    rireda::RotationState rotation{};
    rotation.angleCode = rireda::AngleCode(10.0);
    // Planning runs once outside the loop. ReleaseRotation after the loop pairs with it and must
    // follow the last render.
    rireda::PlanRotation(rotation, side, side);
    for (auto _ : state) {
        // The offsets centre the output in the square. A side of 2204 would give x = 1102 − 960 =
        // 142 and y = 1102 − 540 = 562.
        rireda::RenderRotationRegion(rotation, destination, window.record, side / 2 - kWidth / 2,
                                     side / 2 - kHeight / 2, level);
        benchmark::DoNotOptimize(out.data());
    }
    rireda::ReleaseRotation(rotation);
    // Total pixels over elapsed time, with kIsRate dividing by seconds.
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// One whole frame of random pixels, zoom 125 %, rotation 5 degrees, default filter mode.
struct ZoomRotateFrame {
    std::vector<uint32_t> source, out;
    plugin_api::FrameBitmap from{}, to{};
    // Starts from the defaults. The constructor then sets size, zoom and rotation.
    rireda::MotionParameters p = rireda::DefaultParameters();

    ZoomRotateFrame(int32_t width, int32_t height)
        : source(static_cast<size_t>(width) * height), out(source.size()) {
        std::mt19937 random(9);
        // Seed 9, so both single and banded cases draw from the same generator sequence.
        for (uint32_t& v : source) v = random();
        from.data = source.data();
        from.depth = 32;
        from.width = width;
        from.height = height;
        from.pitch = 4 * width;
        // to copies every field of from, so it keeps the same size and pitch, then points at out.
        to = from;
        to.data = out.data();
        p.outputWidth = width;
        p.outputHeight = height;
        // Start and end are equal, so the transform is the same wherever the frame falls in the
        // motion.
        p.startZoom = p.endZoom = 125.0f;
        p.startRotation = p.endRotation = 5.0f;
    }
};

// Counts width × height pixels per iteration. 3840 × 2160 gives 8.2944 Mpixel.
void SetFrameRate(benchmark::State& state, int32_t width, int32_t height) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(width) * height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void RenderFrameZoomRotate(benchmark::State& state) {
    ZoomRotateFrame f(kWidth, kHeight);
    for (auto _ : state) {
        rireda::RenderFrame(f.p, f.from, f.to, 50);
        benchmark::DoNotOptimize(f.out.data());
    }
    SetFrameRate(state, kWidth, kHeight);
}

// The same frame of range(0) x range(1) pixels in bands on range(2) threads.
void RenderFrameInBands(benchmark::State& state) {
    // The three values come from the Args rows registered below, for example {3840, 2160, 2}.
    const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    ZoomRotateFrame f(width, height);
    // The pool is built once outside the timed loop.
    platform::BandPool pool(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        rireda::RenderFrame(f.p, f.from, f.to, 50, pool);
        benchmark::DoNotOptimize(f.out.data());
    }
    SetFrameRate(state, width, height);
}

void CopyFrame(benchmark::State& state) {
    // a is filled with 1s and b starts zeroed. Each copy moves a.size() × 4 bytes.
    std::vector<uint32_t> a(static_cast<size_t>(kWidth) * kHeight, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The baseline comes first, so its time is measured in the same run as the rest.
BENCHMARK(CopyFrame)->Name("memcpy/1080p")->Unit(benchmark::kMillisecond);
// All four levels are registered. Levels that this build or machine lacks report an error from
// RenderRotationMiddle instead of a time.
BENCHMARK_CAPTURE(RenderRotationMiddle, plain, platform::CpuLevel::kPlain)->Name("rotation10/1080p/plain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderRotationMiddle, sse2, platform::CpuLevel::kSse2)->Name("rotation10/1080p/sse2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderRotationMiddle, avx2, platform::CpuLevel::kAvx2)->Name("rotation10/1080p/avx2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderRotationMiddle, avx512, platform::CpuLevel::kAvx512)->Name("rotation10/1080p/avx512")->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFrameZoomRotate)->Name("frame/zoom125_rotation5/1080p")->Unit(benchmark::kMillisecond);
// Four cases: two sizes on 1 and 2 threads, timed in real time because the bands run on pool
// threads.
BENCHMARK(RenderFrameInBands)
    ->Name("frame/zoom125_rotation5/bands")
    ->ArgNames({"w", "h", "threads"})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Defines main, which parses the flags and runs every registered case.
BENCHMARK_MAIN();

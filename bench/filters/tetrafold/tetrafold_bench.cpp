// Tetrafold at 1920x1080: the per-frame render over precomputed maps and the selection view,
// each on every instruction set this machine runs (with a memcpy of the same frame as the
// baseline of this run), and the one-off map construction.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// A general convex quadrilateral inside the frame mapped onto a differently shaped one,
// so samples fall between pixels, near the border and outside the cropped area.
const tetrafold::Quadrilateral kInput{120, 60, 1800, 140, 1700, 1020, 200, 930};
const tetrafold::Quadrilateral kOutput{60, 120, 1850, 30, 1880, 1050, 30, 980};

struct Frames {
    std::vector<uint32_t> source, destination;
    std::vector<int32_t> mapX, mapY;
    Frames() : source(kPixels), destination(kPixels), mapX(kPixels), mapY(kPixels) {
        std::mt19937 random(1);
        for (uint32_t& p : source) p = random();
        tetrafold::ComputeMaps(kInput, kOutput, tetrafold::kProjective, true, kWidth, kHeight, mapX.data(),
                               mapY.data());
    }
};

Frames& SharedFrames() {
    static Frames frames;
    return frames;
}

void BM_Memcpy(benchmark::State& state) {
    Frames& f = SharedFrames();
    for (auto _ : state) {
        std::memcpy(f.destination.data(), f.source.data(), kPixels * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_Render(benchmark::State& state, platform::CpuLevel level) {
    Frames& f = SharedFrames();
    const int32_t interpolation = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        tetrafold::RenderMapped({f.source.data(), kWidth * 4}, {f.destination.data(), kWidth * 4}, kWidth, kHeight,
                                f.mapX.data(), f.mapY.data(), interpolation, 0x336699, level);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetLabel(interpolation == 0 ? "nearest" : "bilinear");
}

void BM_BuildMaps(benchmark::State& state) {
    Frames& f = SharedFrames();
    const int32_t transform = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> mapX(kPixels), mapY(kPixels);
    for (auto _ : state) {
        tetrafold::ComputeMaps(kInput, kOutput, transform, true, kWidth, kHeight, mapX.data(), mapY.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    const char* names[] = {"biquadratic", "projective", "strange"};
    state.SetLabel(names[transform]);
    (void)f;
}

void BM_Selection(benchmark::State& state, platform::CpuLevel level) {
    Frames& f = SharedFrames();
    for (auto _ : state) {
        tetrafold::RenderSelection({f.source.data(), kWidth * 4}, {f.destination.data(), kWidth * 4}, kWidth, kHeight,
                                   kInput, level);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)->Unit(benchmark::kMillisecond);
    // Each vector path this machine runs, then the plain loops.
    std::vector<std::pair<std::string, platform::CpuLevel>> levels;
    for (auto [name, level] : {std::pair{"avx512", platform::CpuLevel::kAvx512}, std::pair{"avx2", platform::CpuLevel::kAvx2},
                               std::pair{"sse2", platform::CpuLevel::kSse2}})
        if (tetrafold::RenderKernelLevels().Contains(level)) levels.emplace_back(name, level);
    levels.emplace_back("plain", platform::CpuLevel::kPlain);
    for (const auto& [name, level] : levels)
        benchmark::RegisterBenchmark(("BM_Render/" + name).c_str(), BM_Render, level)
            ->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
    for (const auto& [name, level] : levels)
        benchmark::RegisterBenchmark(("BM_Selection/" + name).c_str(), BM_Selection, level)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BuildMaps", BM_BuildMaps)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// Tetrafold at 1920x1080: the per-frame render over precomputed maps and the selection view,
// each on every instruction set this machine runs (with a memcpy of the same frame as the
// baseline of this run), and the one-off map construction. Then the render and the maps in
// bands of rows on one and two threads at 1920x1080 and 3840x2160, on the best path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "platform/threads/band_pool.h"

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

// A frame of either size with its maps, the corners scaled from the 1080p ones.
struct BandFrames {
    int width, height;
    tetrafold::Quadrilateral input, output;
    std::vector<uint32_t> source, destination;
    std::vector<int32_t> mapX, mapY;
    explicit BandFrames(int scale)
        : width(kWidth * scale), height(kHeight * scale), input(Scaled(kInput, scale)), output(Scaled(kOutput, scale)),
          source(size_t(width) * height), destination(source.size()), mapX(source.size()), mapY(source.size()) {
        std::mt19937 random(2);
        for (uint32_t& p : source) p = random();
        tetrafold::ComputeMaps(input, output, tetrafold::kProjective, true, width, height, mapX.data(), mapY.data());
    }
    static tetrafold::Quadrilateral Scaled(tetrafold::Quadrilateral q, int scale) {
        return {q.xA * scale, q.yA * scale, q.xB * scale, q.yB * scale, q.xC * scale, q.yC * scale, q.xD * scale, q.yD * scale};
    }
};

BandFrames& BandFramesOf(int scale) {
    static BandFrames hd(1), uhd(2);
    return scale == 1 ? hd : uhd;
}

// Args: scale (1: 1920x1080, 2: 3840x2160), threads. One pool for all frames, as an
// instance keeps it from its first frame to its End.
void BM_RenderBands(benchmark::State& state) {
    BandFrames& f = BandFramesOf(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    platform::BandPool pool(threads);
    for (auto _ : state) {
        tetrafold::RenderMapped({f.source.data(), f.width * 4}, {f.destination.data(), f.width * 4}, f.width, f.height,
                                f.mapX.data(), f.mapY.data(), tetrafold::kBilinear, 0x336699,
                                platform::ActiveCpuLevel(), pool);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.width) * f.height);
    state.SetLabel(std::to_string(f.width) + "x" + std::to_string(f.height) + " bilinear, " + std::to_string(threads) +
                   " thread(s)");
}

void BM_BuildMapsBands(benchmark::State& state) {
    BandFrames& f = BandFramesOf(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    std::vector<int32_t> mapX(f.mapX.size()), mapY(f.mapY.size());
    platform::BandPool pool(threads);
    for (auto _ : state) {
        tetrafold::ComputeMaps(f.input, f.output, tetrafold::kProjective, true, f.width, f.height, mapX.data(),
                               mapY.data(), pool);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.width) * f.height);
    state.SetLabel(std::to_string(f.width) + "x" + std::to_string(f.height) + " projective, " +
                   std::to_string(threads) + " thread(s)");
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
    for (auto* bands : {benchmark::RegisterBenchmark("BM_RenderBands", BM_RenderBands),
                        benchmark::RegisterBenchmark("BM_BuildMapsBands", BM_BuildMapsBands)})
        bands->ArgsProduct({{1, 2}, {1, 2}})->ArgNames({"scale", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// Frame scaler against libswscale, single-threaded, BGRA to BGRA, in one run, with
// the ratio printed per case. A fresh scaler is constructed and set up for every
// frame (as its user does); the libswscale context is made once, outside the loop.
//   frame_scaler_bench [--benchmark_filter=...]; FILTERS_CPU=plain|sse2|avx2 caps our passes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "frame_scaler/frame_scaler.h"

namespace {

// Size of the picture both scalers read. The buffer itself is one pixel wider and taller.
constexpr int kSourceWidth = 1920;
constexpr int kSourceHeight = 1080;

struct Case {
    const char* name;
    // Mode number passed to FrameScaler::Setup, paired per case with a libswscale flag.
    int ourMode;
    int swsFlags;
    int outWidth, outHeight;
    double offsetX, offsetY;
    int swsSourceWidth, swsSourceHeight;  // libswscale copies at equal sizes: one pixel more makes it resample
};

// Only the shift case uses sub-pixel offsets and a 1921 × 1081 libswscale source. Every other case
// reads 1920 × 1080 on both sides.
const Case kCases[] = {
    {"up1.5/lanczos3", 8, SWS_LANCZOS, 2880, 1620, 0, 0, 1920, 1080},
    {"up1.5/bicubic", 2, SWS_BICUBIC, 2880, 1620, 0, 0, 1920, 1080},
    {"up1.5/bilinear", 1, SWS_BILINEAR, 2880, 1620, 0, 0, 1920, 1080},
    {"up1.5/nearest", 0, SWS_POINT, 2880, 1620, 0, 0, 1920, 1080},
    {"down2/lanczos3", 8, SWS_LANCZOS, 960, 540, 0, 0, 1920, 1080},
    {"down2/precise_bicubic", 4, SWS_BICUBIC, 960, 540, 0, 0, 1920, 1080},
    {"down2/precise_bilinear", 3, SWS_BILINEAR, 960, 540, 0, 0, 1920, 1080},
    {"down2/nearest", 0, SWS_POINT, 960, 540, 0, 0, 1920, 1080},
    {"shift/lanczos3", 8, SWS_LANCZOS, 1920, 1080, 0.37, 0.61, 1921, 1081},
};

// 1921 × 1081 pixels, so the shift case can give libswscale its one extra row and column from the
// same data.
const std::vector<uint32_t>& SourceFrame() {
    static const std::vector<uint32_t> frame = [] {
        std::vector<uint32_t> pixels(static_cast<size_t>(kSourceWidth + 1) * (kSourceHeight + 1));
        // Seed 7 makes the picture the same for every case and every run.
        std::mt19937 random(7);
        // A smooth picture with noise, so neither side meets only flat areas.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (static_cast<uint32_t>(i * 2654435761u) >> 8 & 0x3f3f3f3f) + (random() & 0x3f3f3f3fu);
        // The lambda runs once, on the first call, and the frame stays for the rest of the run.
        return pixels;
    }();
    return frame;
}

void Ours(benchmark::State& state, const Case& c) {
    const std::vector<uint32_t>& source = SourceFrame();
    std::vector<uint32_t> destination(static_cast<size_t>(c.outWidth) * c.outHeight);
    plugin_api::FrameBitmap sourceBitmap{};
    // The const_cast is needed because FrameBitmap holds a non-const pointer. The source is passed
    // as Process's second argument.
    sourceBitmap.data = const_cast<uint32_t*>(source.data());
    sourceBitmap.depth = 32;
    sourceBitmap.width = kSourceWidth;
    sourceBitmap.height = kSourceHeight;
    sourceBitmap.pitch = kSourceWidth * 4;
    // Starts from the source record to keep depth and the other fields, then overrides size, pitch
    // and data.
    plugin_api::FrameBitmap destinationBitmap = sourceBitmap;
    destinationBitmap.data = destination.data();
    destinationBitmap.width = c.outWidth;
    destinationBitmap.height = c.outHeight;
    destinationBitmap.pitch = c.outWidth * 4;
    // Holds the level reported by the last iteration's scaler, published after the loop.
    int level = 0;
    for (auto _ : state) {
        frame_scaler::FrameScaler scaler;
        // Takes the mode twice, then the output size, then the source size.
        scaler.Setup(c.ourMode, c.ourMode, c.outWidth, c.outHeight, kSourceWidth, kSourceHeight);
        // A failure marks the case with an error, and the benchmark loop stops at its next check.
        if (!scaler.Process(destinationBitmap, sourceBitmap, c.offsetX, c.offsetY)) state.SkipWithError("Process failed");
        level = static_cast<int>(scaler.CpuLevelInUse());
        benchmark::DoNotOptimize(destination.data());
    }
    // The integer value of the CPU level the scaler used.
    state.counters["cpu_level"] = level;
    // Rate counts output pixels. Up 1.5 gives 2880 × 1620 = 4.6656 Mpixel per frame, and down 2
    // gives 0.5184.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(c.outWidth) * c.outHeight * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void Swscale(benchmark::State& state, const Case& c) {
    const std::vector<uint32_t>& source = SourceFrame();
    std::vector<uint32_t> destination(static_cast<size_t>(c.outWidth) * c.outHeight);
    SwsContext* context = sws_alloc_context();
    // 1921 × 1081 for the shift case, 1920 × 1080 otherwise.
    av_opt_set_int(context, "srcw", c.swsSourceWidth, 0);
    av_opt_set_int(context, "srch", c.swsSourceHeight, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "dstw", c.outWidth, 0);
    av_opt_set_int(context, "dsth", c.outHeight, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "sws_flags", c.swsFlags, 0);
    // One thread, so libswscale runs single-threaded like FrameScaler.
    av_opt_set_int(context, "threads", 1, 0);
    // On failure the context is freed and the case returns before timing, reported as skipped.
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        state.SkipWithError("sws_init_context failed");
        sws_freeContext(context);
        return;
    }
    // BGRA is a packed format, so only plane 0 carries data.
    const uint8_t* sourcePlanes[4] = {reinterpret_cast<const uint8_t*>(source.data()), nullptr, nullptr, nullptr};
    // 1921 × 4 = 7684 bytes, the buffer's real row length, so a 1921-wide source reads whole rows.
    const int sourceStrides[4] = {(kSourceWidth + 1) * 4, 0, 0, 0};
    uint8_t* destinationPlanes[4] = {reinterpret_cast<uint8_t*>(destination.data()), nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {c.outWidth * 4, 0, 0, 0};
    for (auto _ : state) {
        // The whole picture is scaled as one slice starting at row 0.
        sws_scale(context, sourcePlanes, sourceStrides, 0, c.swsSourceHeight, destinationPlanes, destinationStrides);
        benchmark::DoNotOptimize(destination.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(c.outWidth) * c.outHeight * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    // Freed only after the loop, since every iteration reuses the context.
    sws_freeContext(context);
}

// Copies 8,294,400 bytes from the start of the padded buffer. No rate counter is set.
void CopyFrame(benchmark::State& state) {
    const std::vector<uint32_t>& source = SourceFrame();
    std::vector<uint32_t> destination(static_cast<size_t>(kSourceWidth) * kSourceHeight);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), destination.size() * 4);
        benchmark::DoNotOptimize(destination.data());
    }
}

// Keeps the real time of every run so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each run's real time in the benchmark's unit (ms here) under its full name, then
    // prints as usual. A later run with the same name overwrites the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // UseRealTime appends "/real_time" to each name, so the keys must include it. Cases missing on
    // either side, such as when filtered out, print no line.
    void PrintRatios() const {
        std::printf("\nlibswscale time / FrameScaler time (higher is better for FrameScaler, target >= 2):\n");
        for (const Case& c : kCases) {
            const auto ours = times_.find(std::string("FrameScaler/") + c.name + "/real_time");
            const auto theirs = times_.find(std::string("libswscale/") + c.name + "/real_time");
            if (ours == times_.end() || theirs == times_.end()) continue;
            // 10 ms for libswscale against 4 ms for ours prints 2.50 x.
            std::printf("  %-24s %6.2f x   (ours %7.2f ms, libswscale %7.2f ms)\n", c.name,
                        theirs->second / ours->second, ours->second, theirs->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Registered before Initialize. The memcpy baseline comes first, then each case for
    // FrameScaler and then libswscale.
    benchmark::RegisterBenchmark("memcpy/1920x1080", CopyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("FrameScaler/") + c.name).c_str(), Ours, c)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("libswscale/") + c.name).c_str(), Swscale, c)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter replaces the default display reporter and collects times as runs finish.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios are printed only after every selected case has run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

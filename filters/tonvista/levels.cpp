/*
 * Automatic levels for pixels of four byte lanes. Each lane's dark and bright points come from
 * budgets of pixels allowed below and above them. The points and settings then fill one 256-entry
 * table per lane, and every pixel is mapped through those tables. Counting runs per band of rows
 * into per-band slots that are summed afterwards, either as full histograms or, for large frames
 * with a countAbove kernel, as threshold-window counts. The points must be known for the whole
 * frame before any band is mapped, since all bands share one set of tables.
 */
#include "filters/tonvista/levels.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "filters/tonvista/threshold_windows.h"
#include "platform/cpu_features.h"

namespace tonvista {
namespace {

// pixels x share / 1000, in double precision, truncated toward zero; budgets beyond
// the 32-bit range saturate so the point searches below stay bounded.
int64_t PixelBudget(uint64_t pixelCount, int32_t share) {
    // The product is taken in double, so a large share times the pixel count cannot overflow an
    // integer; e.g. 2073600 pixels at share 5 give 10368.
    const double budget = static_cast<double>(pixelCount) * share * 0.001;
    // Clamped on both sides, since a share may be any 32-bit value, negative included.
    if (budget >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (budget <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int64_t>(budget);
}

// Each point ends one past the value where the running count first exceeds its budget. Example:
// with dark budget 0, counts 0 at value 0 and 3 at value 1, the search adds 0 (point 1), then 3
// (point 2), and stops at 2. A negative budget leaves the points at 0 and 255. A budget that the
// whole lane fits in drives darkPoint to 256 and brightPoint to -1.
LanePoints PointsOfLane(const uint32_t counts[256], int64_t darkCount, int64_t brightCount) {
    LanePoints points{0, 255};
    int64_t sum = 0;
    while (sum <= darkCount && points.darkPoint < 256) sum += counts[points.darkPoint++];
    sum = 0;
    while (sum <= brightCount && points.brightPoint > -1) sum += counts[points.brightPoint--];
    return points;
}

// Rounds by adding 0.5, limiting to 0..255 and truncating. For example, darkPoint 16 and range 219
// give 0 at v = 16, 254 at v = 234, and 255 at v = 235 (255.5 limited to 255).
void FillTable(int64_t darkPoint, double range, uint8_t table[256]) {
    for (int v = 0; v < 256; ++v) {
        double x = static_cast<double>(v - darkPoint) * 255 / range + 0.5;
        if (x > 255)
            x = 255;
        else if (x < 0)
            x = 0;
        table[v] = static_cast<uint8_t>(x);
    }
}

}  // namespace

void CountLanes_C(const PixelRows& frame, LaneCounts counts) {
    // Cleared here, so callers may pass uninitialised arrays, as FindPoints_C does.
    std::memset(counts, 0, sizeof(LaneCounts));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.Row(y);
        for (int x = 0; x < frame.width; ++x)
            for (int lane = 0; lane < kLanes; ++lane) ++counts[lane][(row[x] >> (8 * lane)) & 0xFF];
    }
}

PointBudgets PointBudgetsFor(uint64_t pixelCount, const LevelSettings& settings) {
    return {PixelBudget(pixelCount, settings.dark), PixelBudget(pixelCount, settings.bright)};
}

void PointsFromCounts(const LaneCounts counts, const PointBudgets& budgets, LanePoints points[kLanes]) {
    for (int lane = 0; lane < kLanes; ++lane) points[lane] = PointsOfLane(counts[lane], budgets.dark, budgets.bright);
}

void FindPoints_C(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]) {
    LaneCounts counts;
    CountLanes_C(frame, counts);
    PointsFromCounts(counts, budgets, points);
}

bool TablesFromPoints(const LanePoints points[kLanes], const LevelSettings& settings, LaneTables tables,
                      LaneRamp ramps[kLanes]) {
    // Only colour lanes make the frame degenerate, and they are checked before any table is
    // written, so a false return leaves tables and ramps untouched.
    for (int lane = 0; lane < kTopLane; ++lane)
        if (points[lane].brightPoint < points[lane].darkPoint) return false;

    // Minimum range: maxGain 100 gives 0 and 90 gives 20, while above 100 it is negative and never
    // binds. The cast keeps 100 - maxGain from overflowing on extreme settings.
    const int64_t floor = 2 * (100 - static_cast<int64_t>(settings.maxGain));
    // Indexed by lane, so blue, green and red land on lanes 0, 1 and 2; the top lane gets no
    // offset.
    const int32_t colourOffset[kLanes] = {settings.blue, settings.green, settings.red, 0};
    for (int lane = 0; lane < kLanes; ++lane) {
        // A reversed top lane gets the identity table and ramp {0, 0}, which LaneRamp defines as
        // the identity.
        if (lane == kTopLane && points[lane].brightPoint < points[lane].darkPoint) {
            for (int v = 0; v < 256; ++v) tables[lane][v] = static_cast<uint8_t>(v);
            if (ramps) ramps[lane] = {0, 0};
            continue;
        }
        // 64-bit arithmetic keeps any 32-bit white, black or colour setting from overflowing.
        // Example: points 10 and 240, white and black 5, maxGain 90 and red 10 give a range of 235
        // - 15 = 220, above the floor of 20, then 210 for the red lane.
        const int64_t brightPoint = static_cast<int64_t>(points[lane].brightPoint) - settings.white;
        const int64_t darkPoint = static_cast<int64_t>(points[lane].darkPoint) + settings.black;
        int64_t range = brightPoint - darkPoint;
        if (range < floor) range = floor;
        range -= colourOffset[lane];
        // The floor comes before the colour offset, so the offset can still push the range below
        // it. This clamp then keeps FillTable from dividing by zero or a negative number.
        if (range < 1) range = 1;
        FillTable(darkPoint, static_cast<double>(range), tables[lane]);
        if (ramps) ramps[lane] = {darkPoint, range};
    }
    return true;
}

bool BuildLevelTables(const LaneCounts counts, uint64_t pixelCount, const LevelSettings& settings,
                      LaneTables tables, LanePoints pointsOut[kLanes]) {
    LanePoints points[kLanes];
    PointsFromCounts(counts, PointBudgetsFor(pixelCount, settings), points);
    // Points are copied out before the tables are built, so callers see them even for a degenerate
    // frame. No ramps are requested here.
    if (pointsOut) std::copy(points, points + kLanes, pointsOut);
    return TablesFromPoints(points, settings, tables);
}

void MapRow_C(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = source[x];
        // The top lane needs no mask, since the shift by 24 leaves only its 8 bits.
        destination[x] = tables[0][p & 0xFF] | (uint32_t{tables[1][(p >> 8) & 0xFF]} << 8) |
                         (uint32_t{tables[2][(p >> 16) & 0xFF]} << 16) | (uint32_t{tables[3][p >> 24]} << 24);
    }
}

// Each destination row is located by destinationPitch, which may differ from the source's pitch.
void MapFrame_C(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch, const LaneTables tables) {
    for (int y = 0; y < source.height; ++y)
        MapRow_C(source.Row(y), reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch),
                 source.width, tables);
}

namespace {

// The plain set has no ramp mapper and no threshold-window count, so banded correction with it
// always builds full histograms.
constexpr LevelKernels kPlainKernels{"plain", CountLanes_C, FindPoints_C, MapFrame_C, nullptr, nullptr};
#if defined(FILTERS_HAVE_SSE2)
#if defined(__x86_64__)
constexpr LevelKernels kSse2Kernels{"sse2", CountLanes_SSE2, FindPoints_SSE2, MapFrame_SSE2, nullptr, CountAbove_SSE2};
#else
// 32-bit builds map with the plain code, since MapFrame_SSE2 is declared only for x86-64.
constexpr LevelKernels kSse2Kernels{"sse2", CountLanes_SSE2, FindPoints_SSE2, MapFrame_C, nullptr, CountAbove_SSE2};
#endif
#endif
#if defined(FILTERS_HAVE_AVX2)
// This set builds its full histograms with the SSE2 counter.
constexpr LevelKernels kAvx2Kernels{"avx2", CountLanes_SSE2, FindPoints_AVX2, MapFrame_AVX2, MapRamps_AVX2,
                                    CountAbove_AVX2};
#endif
#if defined(FILTERS_HAVE_AVX512) && defined(FILTERS_HAVE_AVX512VBMI)
constexpr LevelKernels kAvx512Kernels{"avx512", CountLanes_AVX512, FindPoints_AVX512, MapFrame_AVX512VBMI, nullptr,
                                      CountAbove_AVX512};
#endif

using platform::CpuLevel;
// Entries run from plain upward, and the AVX-512 entry additionally names the VBMI extension.
constexpr platform::KernelEntry<const LevelKernels*> kEntries[] = {
    {CpuLevel::kPlain, &kPlainKernels},
#if defined(FILTERS_HAVE_SSE2)
    {CpuLevel::kSse2, &kSse2Kernels},
#endif
#if defined(FILTERS_HAVE_AVX2)
    {CpuLevel::kAvx2, &kAvx2Kernels},
#endif
#if defined(FILTERS_HAVE_AVX512) && defined(FILTERS_HAVE_AVX512VBMI)
    // The map's byte permutes come on top of the AVX-512 level.
    {CpuLevel::kAvx512, &kAvx512Kernels, platform::CpuExtension::kAvx512Vbmi},
#endif
};
constexpr platform::KernelTable<const LevelKernels*> kKernels{kEntries};

}  // namespace

const LevelKernels& LevelKernelsFor(platform::CpuLevel level) { return *kKernels.For(level).kernels; }

const LevelKernels& BestLevelKernels() {
    // A function-local static picks the set once, on the first call, with thread-safe
    // initialisation; later calls return that same set.
    static const LevelKernels& best = LevelKernelsFor(platform::ActiveCpuLevel());
    return best;
}

platform::CpuLevelList KernelLevels() { return kKernels.Levels(); }

namespace {

/// Rows [band.begin, band.end) of `frame`.
PixelRows BandOf(const PixelRows& frame, const platform::Band& band) {
    // The band starts band.begin rows of pitch into the frame and keeps the frame's width and
    // pitch.
    return {frame.data + static_cast<ptrdiff_t>(band.begin) * frame.pitch, frame.width, band.end - band.begin,
            frame.pitch};
}

/// One band's share of the analysis; every band has its own, added up in band order.
struct BandCounts {
    AboveCounts above;
    LaneCounts lanes;
};

/// The points as `kernels.points` finds them, with the counting done in bands: windows
/// from the whole frame's sample, each band's counts above their thresholds, and when a
/// point falls outside its window, each band's counts of every value.
void FindPointsInBands(const LevelKernels& kernels, const PixelRows& frame, const PointBudgets& budgets,
                       LanePoints points[kLanes], platform::BandPool& pool) {
    // One band or none, or a failed allocation, leaves counts null, and the whole frame then goes
    // to kernels.points.
    const int bands = pool.BandCount(frame.height, frame.width);
    // A few KiB a band, on the heap: the stack of a host's thread may be small.
    std::unique_ptr<BandCounts[]> counts(bands > 1 ? new (std::nothrow) BandCounts[bands] : nullptr);
    if (counts == nullptr) return kernels.points(frame, budgets, points);
    const uint64_t pixelCount = static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
    if (kernels.countAbove != nullptr && static_cast<int64_t>(pixelCount) >= kWindowedFramePixels) {
        // The windows come from the whole frame before the bands run, so every band counts against
        // the same thresholds and their counts can simply be added.
        const ThresholdWindows windows = ChooseWindows(frame, budgets);
        pool.Run(frame.height, frame.width, [&](const platform::Band& band) {
            kernels.countAbove(BandOf(frame, band), windows, counts[band.index].above);
        });
        AboveCounts above = {};
        for (int band = 0; band < bands; ++band)
            for (int set = 0; set < kThresholdSets; ++set)
                for (int lane = 0; lane < kLanes; ++lane) above[set][lane] += counts[band].above[set][lane];
        // A false return means a point fell outside its window; control then falls through to full
        // histograms, reusing the same per-band slots.
        if (PointsFromWindows(windows, above, pixelCount, budgets, points)) return;
    }
    // Each band writes only its own slot, and the totals are summed after Run returns.
    pool.Run(frame.height, frame.width,
             [&](const platform::Band& band) { kernels.count(BandOf(frame, band), counts[band.index].lanes); });
    LaneCounts total = {};
    for (int band = 0; band < bands; ++band)
        for (int lane = 0; lane < kLanes; ++lane)
            for (int value = 0; value < 256; ++value) total[lane][value] += counts[band].lanes[lane][value];
    PointsFromCounts(total, budgets, points);
}

/// Maps (or, for a degenerate frame, copies) one band's rows.
void MapBand(const LevelKernels& kernels, const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
             const LaneTables tables, const LaneRamp ramps[kLanes], bool degenerate) {
    if (!degenerate) {
        // A declining ramp mapper has written nothing, so the table mapping can still run over the
        // same rows.
        if (kernels.mapRamps != nullptr && kernels.mapRamps(source, destination, destinationPitch, tables, ramps))
            return;
        return kernels.map(source, destination, destinationPitch, tables);
    }
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.data + static_cast<ptrdiff_t>(y) * source.pitch;
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationPitch;
        // Skipped for in-place correction, where the rows coincide; memmove tolerates any other
        // overlap.
        if (in != out) std::memmove(out, in, static_cast<size_t>(source.width) * 4);
    }
}

}  // namespace

void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, const LevelKernels* kernels, platform::BandPool& pool) {
    // An empty frame returns before any counting and leaves the destination untouched.
    if (source.width <= 0 || source.height <= 0) return;
    const LevelKernels& use = kernels != nullptr ? *kernels : BestLevelKernels();
    const uint64_t pixelCount = static_cast<uint64_t>(source.width) * static_cast<uint64_t>(source.height);
    LanePoints points[kLanes];
    FindPointsInBands(use, source, PointBudgetsFor(pixelCount, settings), points, pool);
    LaneTables tables;
    LaneRamp ramps[kLanes];
    // Ramps are filled alongside the tables so MapBand can try the arithmetic mapping. A false
    // return means every band copies its rows instead.
    const bool degenerate = !TablesFromPoints(points, settings, tables, ramps);
    // Mapping starts only once the points are known for the whole frame. Each band writes its own
    // destination rows, offset by band.begin rows of destinationPitch.
    pool.Run(source.height, source.width, [&](const platform::Band& band) {
        MapBand(use, BandOf(source, band), destination + static_cast<ptrdiff_t>(band.begin) * destinationPitch,
                destinationPitch, tables, ramps, degenerate);
    });
}

void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, const LevelKernels* kernels) {
    // Forwards to the banded overload with platform::CallerThreadPool() as the pool.
    CorrectLevels(source, destination, destinationPitch, settings, kernels, platform::CallerThreadPool());
}

}  // namespace tonvista

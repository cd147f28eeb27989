/*
 * Computes automatic levels for 32-bit frames by treating each of the four pixel bytes as a lane
 * with its own 256-entry histogram. For each lane it walks in from both ends until a pixel budget
 * is passed, giving a dark point and a bright point, and builds a lookup table that stretches the
 * range between them. CorrectLevels runs the steps in order: CountLanes (pair tables or lane by
 * lane, chosen by pixel count), BuildLevelTables, then a row mapper, or a plain row copy when a
 * colour lane's points cross. All working tables are locals.
 */
#include "tonvista/levels.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/cpu_features.h"

namespace tonvista {
namespace {

// The pitch is in bytes and may exceed width * 4; the product is formed in ptrdiff_t so that large
// y * pitch does not overflow int.
const uint32_t* RowAt(const PixelRows& frame, int y) {
    return reinterpret_cast<const uint32_t*>(frame.data + static_cast<ptrdiff_t>(y) * frame.pitch);
}

// pixels x share / 1000, in double precision, truncated toward zero; budgets beyond
// the 32-bit range saturate so the point searches below stay bounded.
int64_t PixelBudget(uint64_t pixelCount, int32_t share) {
    // For example, 1000 pixels with a share of 20 give 20.0, which truncates to 20; a negative
    // share gives a negative budget.
    const double budget = static_cast<double>(pixelCount) * share * 0.001;
    if (budget >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (budget <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int64_t>(budget);
}

// Each point ends one past the last value whose count was added: with 500 pixels at 40 and a
// budget of 20, the dark point is 41. If the budget is never passed, the walks stop at 256 and -1,
// so the points cross. A negative budget leaves them at 0 and 255.
LanePoints FindPoints(const uint32_t counts[256], int64_t darkCount, int64_t brightCount) {
    LanePoints points{0, 255};
    int64_t sum = 0;
    while (sum <= darkCount && points.darkPoint < 256) sum += counts[points.darkPoint++];
    sum = 0;
    while (sum <= brightCount && points.brightPoint > -1) sum += counts[points.brightPoint--];
    return points;
}

void FillTable(int64_t darkPoint, double range, uint8_t table[256]) {
    for (int v = 0; v < 256; ++v) {
        // darkPoint maps to 0.5 and darkPoint + range to 255.5, and the + 0.5 makes truncation
        // round to nearest. For example, darkPoint 101 and range 100 send 150 to 125.45, which
        // gives 125.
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
    // The reference path reads every byte of every pixel; the faster counters must produce
    // identical counts.
    std::memset(counts, 0, sizeof(LaneCounts));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = RowAt(frame, y);
        for (int x = 0; x < frame.width; ++x)
            for (int lane = 0; lane < kLanes; ++lane) ++counts[lane][(row[x] >> (8 * lane)) & 0xFF];
    }
}

namespace {

// Counts each lane separately, two copies per lane: neighbouring pixels often share
// values, and alternating copies keeps one increment from waiting on the last store.
void CountEachLane(const PixelRows& frame, LaneCounts counts) {
    // Two copies of all four lanes, 8 KiB on the stack, cleared before counting.
    uint32_t partial[2][kLanes][256];
    std::memset(partial, 0, sizeof(partial));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = RowAt(frame, y);
        int x = 0;
        for (; x + 2 <= frame.width; x += 2) {
            const uint32_t a = row[x], b = row[x + 1];
            ++partial[0][0][a & 0xFF];
            ++partial[1][0][b & 0xFF];
            ++partial[0][1][(a >> 8) & 0xFF];
            ++partial[1][1][(b >> 8) & 0xFF];
            ++partial[0][2][(a >> 16) & 0xFF];
            ++partial[1][2][(b >> 16) & 0xFF];
            ++partial[0][3][a >> 24];
            ++partial[1][3][b >> 24];
        }
        // An odd last pixel in a row goes into copy 0 only.
        for (; x < frame.width; ++x)
            for (int lane = 0; lane < kLanes; ++lane) ++partial[0][lane][(row[x] >> (8 * lane)) & 0xFF];
    }
    for (int lane = 0; lane < kLanes; ++lane)
        for (int v = 0; v < 256; ++v) counts[lane][v] = partial[0][lane][v] + partial[1][lane][v];
}

#if defined(__x86_64__)
// Counts blue and green together as one 16-bit value and red and the top byte as
// another: half the increments of counting lane by lane. The lane counts are the
// row and column sums of the pair tables. 512 KiB of stack, so 64-bit builds only.
void CountLanePairs(const PixelRows& frame, LaneCounts counts) {
    // low is indexed by blue | green << 8 and high by red | top << 8, each counting once per
    // pixel.
    uint32_t low[65536], high[65536];
    std::memset(low, 0, sizeof(low));
    std::memset(high, 0, sizeof(high));
    for (int y = 0; y < frame.height; ++y) {
        const uint32_t* row = RowAt(frame, y);
        for (int x = 0; x < frame.width; ++x) {
            ++low[row[x] & 0xFFFF];
            ++high[row[x] >> 16];
        }
    }
    std::memset(counts, 0, sizeof(LaneCounts));
    for (int upper = 0; upper < 256; ++upper)
        for (int lower = 0; lower < 256; ++lower) {
            // Index upper << 8 | lower: the lower byte is blue in low and red in high, and the
            // upper byte is green or the top byte.
            const uint32_t a = low[upper << 8 | lower], b = high[upper << 8 | lower];
            counts[0][lower] += a;
            counts[1][upper] += a;
            counts[2][lower] += b;
            counts[3][upper] += b;
        }
}
#endif

}  // namespace

void CountLanes(const PixelRows& frame, LaneCounts counts) {
#if defined(__x86_64__)
    // The pair tables cost two 256 KiB clears and sums: worth it from about that many pixels.
    if (static_cast<int64_t>(frame.width) * frame.height >= 65536) return CountLanePairs(frame, counts);
#endif
    CountEachLane(frame, counts);
}

bool BuildLevelTables(const LaneCounts counts, uint64_t pixelCount, const LevelSettings& settings,
                      LaneTables tables, LanePoints pointsOut[kLanes]) {
    const int64_t darkCount = PixelBudget(pixelCount, settings.dark);
    const int64_t brightCount = PixelBudget(pixelCount, settings.bright);
    LanePoints points[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) points[lane] = FindPoints(counts[lane], darkCount, brightCount);
    // The points are copied out before the degenerate check, so callers see them even when false
    // is returned.
    if (pointsOut) std::copy(points, points + kLanes, pointsOut);

    // Only lanes 0 to 2 can reject the frame; a crossed top lane is handled in the loop below.
    for (int lane = 0; lane < kTopLane; ++lane)
        if (points[lane].brightPoint < points[lane].darkPoint) return false;

    // 2 * (100 - maxGain) in 64 bits: 50 gives 100, 100 gives 0, and anything above 100 gives a
    // negative floor that never binds; INT32_MIN cannot overflow here.
    const int64_t floor = 2 * (100 - static_cast<int64_t>(settings.maxGain));
    const int32_t colourOffset[kLanes] = {settings.blue, settings.green, settings.red, 0};
    for (int lane = 0; lane < kLanes; ++lane) {
        if (lane == kTopLane && points[lane].brightPoint < points[lane].darkPoint) {
            for (int v = 0; v < 256; ++v) tables[lane][v] = static_cast<uint8_t>(v);
            continue;
        }
        // White pulls the bright point down and black pushes the dark point up, both in int64 so
        // that any 32-bit setting stays defined.
        const int64_t brightPoint = static_cast<int64_t>(points[lane].brightPoint) - settings.white;
        const int64_t darkPoint = static_cast<int64_t>(points[lane].darkPoint) + settings.black;
        int64_t range = brightPoint - darkPoint;
        if (range < floor) range = floor;
        // The offset is applied after the floor, so a positive offset shrinks the range and raises
        // the gain: 100 - 50 = 50. The clamp to 1 keeps the division positive, and crossed points
        // become a hard threshold.
        range -= colourOffset[lane];
        if (range < 1) range = 1;
        FillTable(darkPoint, static_cast<double>(range), tables[lane]);
    }
    return true;
}

void MapRow_C(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables) {
    for (int x = 0; x < width; ++x) {
        // Each pixel is read before its destination word is written, so source and destination may
        // be the same row.
        const uint32_t p = source[x];
        destination[x] = tables[0][p & 0xFF] | (uint32_t{tables[1][(p >> 8) & 0xFF]} << 8) |
                         (uint32_t{tables[2][(p >> 16) & 0xFF]} << 16) | (uint32_t{tables[3][p >> 24]} << 24);
    }
}

MapRowFunction BestMapRow() {
#if defined(FILTERS_HAVE_AVX512)
    // Chosen at run time, so a build with AVX-512 code still falls back to MapRow_C on a machine
    // without VBMI.
    if (platform::CpuAtLeast(platform::CpuLevel::kAvx512) && platform::CpuHasAvx512Vbmi()) return MapRow_AVX512VBMI;
#endif
    return MapRow_C;
}

void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, MapRowFunction mapRow) {
    // Returns before touching the destination, so a zero width or height with null data is
    // accepted.
    if (source.width <= 0 || source.height <= 0) return;
    if (mapRow == nullptr) mapRow = BestMapRow();
    LaneCounts counts;
    CountLanes(source, counts);
    LaneTables tables;
    // Formed in 64 bits, because width * height can exceed int.
    const uint64_t pixelCount = static_cast<uint64_t>(source.width) * static_cast<uint64_t>(source.height);
    const bool correct = BuildLevelTables(counts, pixelCount, settings, tables);
    for (int y = 0; y < source.height; ++y) {
        const uint32_t* in = RowAt(source, y);
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<ptrdiff_t>(y) * destinationPitch);
        if (correct)
            mapRow(in, out, source.width, tables);
        else if (in != out)
            std::memmove(out, in, static_cast<size_t>(source.width) * 4);
    }
}

}  // namespace tonvista

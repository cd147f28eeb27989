// Automatic levels: per-frame analysis of the four byte lanes of every pixel and
// the lookup tables that stretch each lane. Free of host types so tests and
// benchmarks call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"
#include "platform/kernel_choice.h"
#include "platform/threads/band_pool.h"

namespace tonvista {

/// The eight settings, as the filter keeps them (any 32-bit value is allowed).
struct LevelSettings {
    int32_t bright, dark, maxGain, white, black, red, green, blue;
};

constexpr int kLanes = 4;  // blue, green, red, top byte (bits 0-7 ... 24-31)
constexpr int kTopLane = 3;

using LaneCounts = uint32_t[kLanes][256];
using LaneTables = uint8_t[kLanes][256];

/// A bitmap region: rows `pitch` bytes apart, `width` pixels each.
struct PixelRows {
    const uint8_t* data;
    int width, height;
    ptrdiff_t pitch;

    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * pitch);
    }
};

/// Counts every lane's byte values over the frame. _C is the plain reference; the others
/// count pairs of bytes and count the top lane once per row where a row's top byte is constant.
void CountLanes_C(const PixelRows& frame, LaneCounts counts);
#if defined(FILTERS_HAVE_SSE2)
void CountLanes_SSE2(const PixelRows& frame, LaneCounts counts);
#endif
#if defined(FILTERS_HAVE_AVX512)
void CountLanes_AVX512(const PixelRows& frame, LaneCounts counts);
#endif

/// Points found by the analysis of one lane.
struct LanePoints {
    int32_t darkPoint, brightPoint;
};

/// How many pixels the dark and the bright points may leave below and above them
/// (pixels x share / 1000, truncated; saturated to the 32-bit range).
struct PointBudgets {
    int64_t dark, bright;
};
PointBudgets PointBudgetsFor(uint64_t pixelCount, const LevelSettings& settings);

/// Each lane's points from its counts: the value where the pixels at or below it first
/// exceed the dark budget (plus one), and likewise from the top for the bright budget.
void PointsFromCounts(const LaneCounts counts, const PointBudgets& budgets, LanePoints points[kLanes]);

/// Finds every lane's points in a frame. _C counts every value with the plain code; the
/// others find the same points without counting every value where they can (see
/// threshold_windows.h).
using PointsFunction = void (*)(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]);
void FindPoints_C(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]);
#if defined(FILTERS_HAVE_SSE2)
void FindPoints_SSE2(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]);
#endif
#if defined(FILTERS_HAVE_AVX2)
void FindPoints_AVX2(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]);
#endif
#if defined(FILTERS_HAVE_AVX512)
void FindPoints_AVX512(const PixelRows& frame, const PointBudgets& budgets, LanePoints points[kLanes]);
#endif

/// A lane's table as the formula that fills it: entry v is (v - dark) * 255 / range + 0.5,
/// limited to 0..255 and truncated; range 0 stands for the identity.
struct LaneRamp {
    int64_t dark, range;
};

/// From the points and the settings, fills the four lookup tables (and, when asked, their
/// ramps). Returns false when a colour lane is degenerate and the frame is to be copied
/// unchanged. A degenerate top lane gets the identity table instead, since ordinary video
/// has a constant top byte.
bool TablesFromPoints(const LanePoints points[kLanes], const LevelSettings& settings, LaneTables tables,
                      LaneRamp ramps[kLanes] = nullptr);

/// Budgets, points and tables from whole-frame counts in one call.
bool BuildLevelTables(const LaneCounts counts, uint64_t pixelCount, const LevelSettings& settings,
                      LaneTables tables, LanePoints points[kLanes] = nullptr);

/// Maps `width` pixels through the tables (each lane its own table).
using MapRowFunction = void (*)(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
void MapRow_C(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#if defined(FILTERS_HAVE_AVX2)
void MapRow_AVX2(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#endif
#if defined(FILTERS_HAVE_AVX512VBMI)
void MapRow_AVX512VBMI(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#endif

/// Maps a whole frame (rows by each pitch; source and destination may be the same memory).
using MapFrameFunction = void (*)(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                                  const LaneTables tables);
void MapFrame_C(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch, const LaneTables tables);
#if defined(FILTERS_HAVE_SSE2) && defined(__x86_64__)
/// Looks up blue-green and red-top byte pairs in two 64K-entry tables built per frame.
void MapFrame_SSE2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LaneTables tables);
#endif
#if defined(FILTERS_HAVE_AVX2)
/// Byte shuffles on tables of 2 KiB (so both builds); the top lane is kept as it is when its
/// table is the identity.
void MapFrame_AVX2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LaneTables tables);
#endif
#if defined(FILTERS_HAVE_AVX512VBMI)
void MapFrame_AVX512VBMI(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                         const LaneTables tables);
#endif

#if defined(FILTERS_HAVE_AVX2)
/// Computes each lane's ramp in single precision instead of looking its table up. Returns
/// false, having written nothing, when that arithmetic would differ from the tables in any
/// entry (ramps far outside ordinary settings); the caller then maps through the tables.
bool MapRamps_AVX2(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LaneTables tables, const LaneRamp ramps[kLanes]);
#endif

using CountFunction = void (*)(const PixelRows& frame, LaneCounts counts);
struct ThresholdWindows;
/// For each of the threshold windows' eight sets and each lane, the pixels above the
/// threshold (threshold_windows.h).
using AboveCounts = uint64_t[8][kLanes];
using MapRampsFunction = bool (*)(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                                  const LaneTables tables, const LaneRamp ramps[kLanes]);

/// One consistent set of kernels for a frame. `mapRamps` may be null; `count` is the
/// whole-frame count `points` falls back on, and `countAbove` (null for the plain set, which
/// counts every value) its threshold-window count: bands of rows use them directly.
struct LevelKernels {
    const char* name;
    CountFunction count;
    PointsFunction points;
    MapFrameFunction map;
    MapRampsFunction mapRamps;
    void (*countAbove)(const PixelRows& frame, const ThresholdWindows& windows, AboveCounts& above);
};

/// The fastest kernels at or below `level` that this machine runs ("plain" at kPlain).
/// The "avx512" set maps with the byte permutes of VBMI: a machine without them takes "avx2".
const LevelKernels& LevelKernelsFor(platform::CpuLevel level);
/// The kernels this machine and FILTERS_CPU allow.
const LevelKernels& BestLevelKernels();
/// The levels with kernels of their own on this machine and build, plain first.
platform::CpuLevelList KernelLevels();

/// The whole per-frame correction: count, build the tables, map (or copy a degenerate
/// frame). Source and destination have the same size and may be the same memory.
/// Keeps its working tables on the stack, so concurrent calls are safe.
void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, const LevelKernels* kernels = nullptr);

/// The same in bands of rows on `pool`'s threads: each band counts its own rows, the counts
/// are added up in band order, then each band maps its rows. The bytes do not depend on the pool.
void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, const LevelKernels* kernels, platform::BandPool& pool);

}  // namespace tonvista

// Automatic levels: per-frame analysis of the four byte lanes of every pixel and
// the lookup tables that stretch each lane. Free of host types so tests and
// benchmarks call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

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
};

/// Counts every lane's byte values over the frame (the plain reference and the faster count).
void CountLanes_C(const PixelRows& frame, LaneCounts counts);
void CountLanes(const PixelRows& frame, LaneCounts counts);

/// Points found by the analysis of one lane.
struct LanePoints {
    int32_t darkPoint, brightPoint;
};

/// From the counts and the settings, fills the four lookup tables. Returns false when
/// a colour lane is degenerate and the frame is to be copied unchanged. A degenerate
/// top lane gets the identity table instead, since ordinary video has a constant top byte.
bool BuildLevelTables(const LaneCounts counts, uint64_t pixelCount, const LevelSettings& settings,
                      LaneTables tables, LanePoints points[kLanes] = nullptr);

/// Maps `width` pixels through the tables (each lane its own table).
using MapRowFunction = void (*)(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
void MapRow_C(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#if defined(FILTERS_HAVE_AVX512)
void MapRow_AVX512VBMI(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#endif
/// The fastest row mapper this machine (and FILTERS_CPU) allows.
MapRowFunction BestMapRow();

/// The whole per-frame correction: count, build the tables, map (or copy a degenerate
/// frame). Source and destination have the same size and may be the same memory.
/// Keeps its working tables on the stack, so concurrent calls are safe.
void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, MapRowFunction mapRow = nullptr);

}  // namespace tonvista

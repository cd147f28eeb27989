// Automatic levels: per-frame analysis of the four byte lanes of every pixel and
// the lookup tables that stretch each lane. Free of host types so tests and
// benchmarks call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"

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

/// From the counts and the settings, fills the four lookup tables. Returns false when
/// a colour lane is degenerate and the frame is to be copied unchanged. A degenerate
/// top lane gets the identity table instead, since ordinary video has a constant top byte.
bool BuildLevelTables(const LaneCounts counts, uint64_t pixelCount, const LevelSettings& settings,
                      LaneTables tables, LanePoints points[kLanes] = nullptr);

/// Maps `width` pixels through the tables (each lane its own table).
using MapRowFunction = void (*)(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
void MapRow_C(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#if defined(FILTERS_HAVE_AVX2)
void MapRow_AVX2(const uint32_t* source, uint32_t* destination, int width, const LaneTables tables);
#endif
#if defined(FILTERS_HAVE_AVX512)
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
#if defined(FILTERS_HAVE_AVX512)
void MapFrame_AVX512VBMI(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                         const LaneTables tables);
#endif

using CountFunction = void (*)(const PixelRows& frame, LaneCounts counts);

/// One consistent set of kernels for a frame.
struct LevelKernels {
    const char* name;
    CountFunction count;
    MapFrameFunction map;
};

/// The fastest kernels at or below `level` that this machine runs ("plain" at kPlain).
const LevelKernels& LevelKernelsFor(platform::CpuLevel level);
/// The kernels this machine and FILTERS_CPU allow.
const LevelKernels& BestLevelKernels();

/// The whole per-frame correction: count, build the tables, map (or copy a degenerate
/// frame). Source and destination have the same size and may be the same memory.
/// Keeps its working tables on the stack, so concurrent calls are safe.
void CorrectLevels(const PixelRows& source, uint8_t* destination, ptrdiff_t destinationPitch,
                   const LevelSettings& settings, const LevelKernels* kernels = nullptr);

}  // namespace tonvista

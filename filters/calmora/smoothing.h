// The Calmora smoothing: each pixel plus the weighted differences of its window
// neighbours, computed on four signed 16-bit lanes per pixel (blue, green, red,
// top byte). Free of host types: tests and benchmarks call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"
#include "platform/kernel_choice.h"
#include "platform/threads/band_pool.h"

namespace calmora {

/// The working parameters of one frame, as derived from the settings.
struct SmoothingParameters {
    int threshold = 32;      ///< t: the weight of a zero difference
    int weightShift = 5;     ///< s1: undoes the scale t of the weights (t == 1 << s1)
    int normMultiplier = 5;  ///< m: with normShift, about one over the window's pixel count
    int normShift = 7;       ///< s2
    int radius = 2;          ///< r: 1 or less is the 3x3 window with copied borders
    bool perChannel = false; ///< one weight per colour channel instead of one joint weight
    bool showNoise = false;  ///< output 128 + 16 x correction instead of the picture
};

/// True when the parameters are one row of each derivation table (t 8..128 with
/// its shift, and one of the three windows). Only such parameters take the SIMD
/// paths: for them no 16-bit lane can overflow. Anything else takes the reference.
bool IsTableParameters(const SmoothingParameters& p) noexcept;

/// Smooths a frame of `width` x `height` pixels. `source` and `destination` are
/// distinct buffers of that size; each pitch is the byte distance between its
/// bitmap's memory rows. A frame without rows or columns is left alone.
/// Uses the fastest path the CPU and FILTERS_CPU allow.
void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p) noexcept;

/// The same with the instruction set capped at `cap` (kPlain: the reference).
void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::CpuLevel cap) noexcept;

/// The same in bands of rows on `pool`'s threads (the overloads above run on the caller's
/// thread); the bytes do not depend on the pool.
void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::BandPool& pool) noexcept;
void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::CpuLevel cap, platform::BandPool& pool) noexcept;

/// The instruction set Smooth would really use under `cap` for these parameters
/// and frame size (kPlain when no vector path applies).
platform::CpuLevel SmoothingPathFor(const SmoothingParameters& p, int width, int height,
                                    platform::CpuLevel cap) noexcept;

/// The levels with kernels of their own in this build that this machine runs, plain
/// first (at kAvx512, the VBMI set where the machine has VBMI).
platform::CpuLevelList KernelLevels() noexcept;

/// The weight of one neighbour whose blue, green and red differ from the centre by
/// `difference`, one per colour lane: jointly one weight t - (sum of the halved squares) / 4
/// for all three, per channel t - (halved square) each; never below zero.
void NeighbourWeights(const int difference[3], int threshold, bool perChannel, int weight[3]) noexcept;

/// The reference result of the pixel at memory row y, column x, computed over its
/// window (cut at the frame edges). Border copies of the 3x3 window are not applied here.
uint32_t SmoothPixel(const void* source, ptrdiff_t sourcePitch, int width, int height, int x, int y,
                     const SmoothingParameters& p) noexcept;

}  // namespace calmora

// The per-pixel arithmetic of the renderer, shared by the plain loops and by the vector
// kernels for the pixels they leave to scalar code (row tails, pixels at the source's border).
// The functions have internal linkage: each instruction-set file compiles its own copy, so the
// linker cannot hand the plain loops a copy built with another file's instruction set.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tetrafold {

/// What a row of the mapped view samples: the source bitmap, its size and the fill pixel.
struct SampleSource {
    const uint8_t* data;
    ptrdiff_t pitch;
    int width, height;
    uint32_t fillPixel;
};

/// One edge of the selection view in memory coordinates: start corner, direction, length.
struct SelectionEdge {
    int64_t xS, rS, dx, dr;
    double length;
};

namespace {

inline const uint32_t* SourceRowOf(const SampleSource& s, ptrdiff_t row) {
    return reinterpret_cast<const uint32_t*>(s.data + row * s.pitch);
}

/// Asks for the source lines the point (nextX, nextY) reads, where nextX is an entry of the next
/// output row: a mapped row runs across the source's rows, a path the hardware prefetcher does
/// not follow, so the lines are requested one row ahead (a prefetch never faults; the address
/// is formed in integers, so a point outside the source is harmless).
inline void PrefetchPoint(const SampleSource& s, int32_t nextX, int32_t nextY) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(s.data) +
                              static_cast<uintptr_t>(static_cast<ptrdiff_t>(nextY >> 16) * s.pitch) +
                              static_cast<uintptr_t>(static_cast<ptrdiff_t>(nextX >> 16) * 4);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
    __builtin_prefetch(reinterpret_cast<const void*>(address + static_cast<uintptr_t>(s.pitch)));
}

namespace pixel {

inline uint32_t Nearest(const SampleSource& s, int32_t x, int32_t y) {
    // Round half up to a whole pixel; the first shift drops the coverage byte.
    const int32_t sx = ((x >> 8) + 128) >> 8;
    const int32_t sy = ((y >> 8) + 128) >> 8;
    if (static_cast<uint32_t>(sx) >= static_cast<uint32_t>(s.width) ||
        static_cast<uint32_t>(sy) >= static_cast<uint32_t>(s.height) || (x & 255) > 127)
        return s.fillPixel;
    return SourceRowOf(s, sy)[sx];
}

// Red and blue share one 32-bit lane word, green has its own; every lane's weighted
// sum stays below 65536, so nothing spills into the next lane.
inline uint32_t Blend2(uint32_t p, uint32_t wp, uint32_t q, uint32_t wq) {
    const uint32_t green = (((p & 0xFF00u) * wp + (q & 0xFF00u) * wq) >> 8) & 0xFF00u;
    const uint32_t redBlue = (((p & 0xFF00FFu) * wp + (q & 0xFF00FFu) * wq) >> 8) & 0xFF00FFu;
    return green + redBlue;
}

inline uint32_t Bilinear(const SampleSource& s, int32_t x, int32_t y) {
    const uint32_t lastColumn = static_cast<uint32_t>(s.width) - 1;
    const uint32_t lastRow = static_cast<uint32_t>(s.height) - 1;
    const uint32_t fillPixel = s.fillPixel;
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
    const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
    uint32_t p00, p10, p01, p11;
    if (static_cast<uint32_t>(ix) < lastColumn && static_cast<uint32_t>(iy) < lastRow) {
        const uint32_t* top = SourceRowOf(s, iy) + ix;
        const uint32_t* bottom = SourceRowOf(s, iy + 1) + ix;
        p00 = top[0];
        p10 = top[1];
        p01 = bottom[0];
        p11 = bottom[1];
    } else {
        // Near or beyond the border each sample outside the source is the fill pixel.
        const bool column0 = static_cast<uint32_t>(ix) <= lastColumn;
        const bool column1 = static_cast<uint32_t>(ix + 1) <= lastColumn;
        const bool row0 = static_cast<uint32_t>(iy) <= lastRow;
        const bool row1 = static_cast<uint32_t>(iy + 1) <= lastRow;
        const uint32_t* top = row0 ? SourceRowOf(s, iy) : nullptr;
        const uint32_t* bottom = row1 ? SourceRowOf(s, iy + 1) : nullptr;
        p00 = row0 && column0 ? top[ix] : fillPixel;
        p10 = row0 && column1 ? top[ix + 1] : fillPixel;
        p01 = row1 && column0 ? bottom[ix] : fillPixel;
        p11 = row1 && column1 ? bottom[ix + 1] : fillPixel;
    }
    const uint32_t w11 = (fx * fy) >> 8;
    const uint32_t w10 = fx - w11;
    const uint32_t w01 = fy - w11;
    const uint32_t w00 = 256 - fx - fy + w11;
    const uint32_t redBlue = ((p00 & 0xFF00FFu) * w00 + (p10 & 0xFF00FFu) * w10 + (p01 & 0xFF00FFu) * w01 +
                              (p11 & 0xFF00FFu) * w11) >> 8 & 0xFF00FFu;
    const uint32_t green = ((p00 & 0xFF00u) * w00 + (p10 & 0xFF00u) * w10 + (p01 & 0xFF00u) * w01 +
                            (p11 & 0xFF00u) * w11) >> 8 & 0xFF00u;
    uint32_t result = green + redBlue;
    const uint32_t coverage = static_cast<uint32_t>(x) & 255u;
    if (coverage != 0) result = Blend2(result, 256 - coverage, fillPixel, coverage);
    return result;
}

inline uint32_t Selection(const SelectionEdge edges[4], int64_t column, int64_t row, uint32_t pixel) {
    double f[4];
    for (int e = 0; e < 4; ++e) {
        const SelectionEdge& edge = edges[e];
        if (edge.length == 0.0) {
            f[e] = 1.0;
            continue;
        }
        // Corner differences fit 33 bits; their products are taken in doubles,
        // exact for any corner within 2^26 of the frame.
        const double cross = static_cast<double>(column - edge.xS) * static_cast<double>(edge.dr) -
                             static_cast<double>(row - edge.rS) * static_cast<double>(edge.dx);
        const double factor = std::fabs(cross) / edge.length;
        f[e] = factor > 1.0 ? 1.0 : factor;
    }
    const double k = f[0] * ((f[3] * f[2]) * f[1]);
    const double red = static_cast<double>((pixel >> 16) & 255u);
    const double green = static_cast<double>((pixel >> 8) & 255u);
    const double blue = static_cast<double>(pixel & 255u);
    const uint32_t newRed = static_cast<uint32_t>(red * k + (1.0 - k) * 255.0);
    const uint32_t newGreen = static_cast<uint32_t>(green * k);
    const uint32_t newBlue = static_cast<uint32_t>(blue * k);
    return (newRed << 16) | (newGreen << 8) | newBlue;
}

}  // namespace pixel
}  // namespace
}  // namespace tetrafold

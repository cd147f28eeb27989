// The per-frame work: integer-only sampling over the precomputed maps.
#include "quadrilateral/renderer.h"

#include <cmath>
#include <cstring>

#include "quadrilateral/tetrafold_settings.h"

namespace tetrafold {
namespace {

// Pitch is counted in bytes, so the row offset is added to a byte pointer before casting back to
// 32-bit pixels.
inline const uint32_t* SourceRow(SourceView source, ptrdiff_t row) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source.data) + row * source.pitch);
}
inline uint32_t* DestinationRow(DestinationView destination, ptrdiff_t row) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination.data) + row * destination.pitch);
}

// Each map entry packs the whole pixel in its top bits, a fraction byte in bits 8 to 15 and a
// coverage byte in bits 0 to 7.
void RenderNearest(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                   const int32_t* mapY, uint32_t fillPixel) {
    for (int row = 0; row < height; ++row) {
        const int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        const int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        uint32_t* out = DestinationRow(destination, row);
        for (int column = 0; column < width; ++column) {
            const int32_t x = rowX[column];
            const int32_t y = rowY[column];
            // Round half up to a whole pixel; the first shift drops the coverage byte.
            const int32_t sx = ((x >> 8) + 128) >> 8;
            const int32_t sy = ((y >> 8) + 128) >> 8;
            // The unsigned compare also catches negative positions; a coverage above 127 (more
            // than half outside) takes the fill pixel.
            if (static_cast<uint32_t>(sx) >= static_cast<uint32_t>(width) ||
                static_cast<uint32_t>(sy) >= static_cast<uint32_t>(height) || (x & 255) > 127) {
                out[column] = fillPixel;
            } else {
                out[column] = SourceRow(source, sy)[sx];
            }
        }
    }
}

// Red and blue share one 32-bit lane word, green has its own; every lane's weighted
// sum stays below 65536, so nothing spills into the next lane.
inline uint32_t Blend2(uint32_t p, uint32_t wp, uint32_t q, uint32_t wq) {
    // The final >> 8 divides by the weight total of 256 that the caller passes (256 - coverage
    // plus coverage), and the masks drop the bits shifted in from the lane below.
    const uint32_t green = (((p & 0xFF00u) * wp + (q & 0xFF00u) * wq) >> 8) & 0xFF00u;
    const uint32_t redBlue = (((p & 0xFF00FFu) * wp + (q & 0xFF00FFu) * wq) >> 8) & 0xFF00FFu;
    return green + redBlue;
}

void RenderBilinear(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                    const int32_t* mapY, uint32_t fillPixel) {
    // The fast path needs ix < lastColumn and iy < lastRow, so that ix + 1 and iy + 1 are still
    // inside the source.
    const uint32_t lastColumn = static_cast<uint32_t>(width) - 1;
    const uint32_t lastRow = static_cast<uint32_t>(height) - 1;
    for (int row = 0; row < height; ++row) {
        const int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        const int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        uint32_t* out = DestinationRow(destination, row);
        for (int column = 0; column < width; ++column) {
            const int32_t x = rowX[column];
            const int32_t y = rowY[column];
            // For example, x = 0x00034080 gives ix = 3, fx = 0x40 = 64, and a coverage byte of
            // 0x80.
            const int32_t ix = x >> 16;
            const int32_t iy = y >> 16;
            const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
            const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
            uint32_t p00, p10, p01, p11;
            if (static_cast<uint32_t>(ix) < lastColumn && static_cast<uint32_t>(iy) < lastRow) {
                const uint32_t* top = SourceRow(source, iy) + ix;
                const uint32_t* bottom = SourceRow(source, iy + 1) + ix;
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
                const uint32_t* top = row0 ? SourceRow(source, iy) : nullptr;
                const uint32_t* bottom = row1 ? SourceRow(source, iy + 1) : nullptr;
                p00 = row0 && column0 ? top[ix] : fillPixel;
                p10 = row0 && column1 ? top[ix + 1] : fillPixel;
                p01 = row1 && column0 ? bottom[ix] : fillPixel;
                p11 = row1 && column1 ? bottom[ix + 1] : fillPixel;
            }
            // The four weights always sum to 256; with fx = 64 and fy = 128, w11 = 32, w10 = 32,
            // w01 = 96 and w00 = 96.
            const uint32_t w11 = (fx * fy) >> 8;
            const uint32_t w10 = fx - w11;
            const uint32_t w01 = fy - w11;
            const uint32_t w00 = 256 - fx - fy + w11;
            const uint32_t redBlue = ((p00 & 0xFF00FFu) * w00 + (p10 & 0xFF00FFu) * w10 + (p01 & 0xFF00FFu) * w01 +
                                      (p11 & 0xFF00FFu) * w11) >> 8 & 0xFF00FFu;
            const uint32_t green = ((p00 & 0xFF00u) * w00 + (p10 & 0xFF00u) * w10 + (p01 & 0xFF00u) * w01 +
                                    (p11 & 0xFF00u) * w11) >> 8 & 0xFF00u;
            uint32_t result = green + redBlue;
            // A non-zero coverage blends the sampled colour toward the fill pixel in proportion
            // coverage/256; zero leaves the sample as it is.
            const uint32_t coverage = static_cast<uint32_t>(x) & 255u;
            if (coverage != 0) result = Blend2(result, 256 - coverage, fillPixel, coverage);
            out[column] = result;
        }
    }
}

struct Edge {
    int64_t xS, rS, dx, dr;  // start corner and direction, memory coordinates
    double length;
};

}  // namespace

void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel) noexcept {
    // Interpolation 0 samples the nearest pixel, 1 samples bilinearly, and any other value copies
    // the frame unchanged.
    if (width < 1 || height < 1) return;
    switch (interpolation) {
        case 0: RenderNearest(source, destination, width, height, mapX, mapY, fillPixel); break;
        case 1: RenderBilinear(source, destination, width, height, mapX, mapY, fillPixel); break;
        default: CopyFrame(source, destination, width, height); break;
    }
}

void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input) noexcept {
    if (width < 1 || height < 1) return;
    // Corner y values run opposite to memory rows: with height 270, y = 10 is memory row 259.
    auto memoryRow = [height](int32_t y) { return int64_t{height} - 1 - y; };
    const int64_t xs[4] = {input.xA, input.xB, input.xC, input.xD};
    const int64_t rs[4] = {memoryRow(input.yA), memoryRow(input.yB), memoryRow(input.yC), memoryRow(input.yD)};
    Edge edges[4];  // AB, BC, CD, DA
    for (int e = 0; e < 4; ++e) {
        // The corners are taken cyclically, so the fourth edge runs from D back to A.
        const int t = (e + 1) % 4;
        edges[e].xS = xs[e];
        edges[e].rS = rs[e];
        edges[e].dx = xs[t] - xs[e];
        edges[e].dr = rs[t] - rs[e];
        const double dx = static_cast<double>(edges[e].dx);
        const double dr = static_cast<double>(edges[e].dr);
        edges[e].length = std::sqrt(dx * dx + dr * dr);
    }
    for (int row = 0; row < height; ++row) {
        const uint32_t* in = SourceRow(source, row);
        uint32_t* out = DestinationRow(destination, row);
        for (int column = 0; column < width; ++column) {
            double f[4];
            for (int e = 0; e < 4; ++e) {
                const Edge& edge = edges[e];
                // Two coincident corners make a zero-length edge; its factor of 1 keeps it from
                // darkening any pixel.
                if (edge.length == 0.0) {
                    f[e] = 1.0;
                    continue;
                }
                // Corner differences fit 33 bits; their products are taken in doubles,
                // exact for any corner within 2^26 of the frame.
                const double cross = static_cast<double>(column - edge.xS) * static_cast<double>(edge.dr) -
                                     static_cast<double>(row - edge.rS) * static_cast<double>(edge.dx);
                // The cross product divided by the edge length is the pixel's distance to the
                // edge's line, capped at 1, so a pixel a whole pixel or more from every line keeps
                // k = 1.
                const double factor = std::fabs(cross) / edge.length;
                f[e] = factor > 1.0 ? 1.0 : factor;
            }
            // k lies between 0 and 1 and drops toward 0 as the pixel nears any of the four lines.
            const double k = f[0] * ((f[3] * f[2]) * f[1]);
            const uint32_t pixel = in[column];
            const double red = static_cast<double>((pixel >> 16) & 255u);
            const double green = static_cast<double>((pixel >> 8) & 255u);
            const double blue = static_cast<double>(pixel & 255u);
            // Red is pulled toward 255 by (1 - k) while green and blue are only scaled by k, so a
            // pixel on a line becomes pure 0xFF0000. The top byte is written as zero.
            const uint32_t newRed = static_cast<uint32_t>(red * k + (1.0 - k) * 255.0);
            const uint32_t newGreen = static_cast<uint32_t>(green * k);
            const uint32_t newBlue = static_cast<uint32_t>(blue * k);
            out[column] = (newRed << 16) | (newGreen << 8) | newBlue;
        }
    }
}

void CopyFrame(SourceView source, DestinationView destination, int width, int height) noexcept {
    if (width < 1 || height < 1) return;
    // Each row is copied through its own pitch, width * 4 bytes at a time, so the two pitches may
    // differ.
    for (int row = 0; row < height; ++row)
        std::memcpy(DestinationRow(destination, row), SourceRow(source, row), static_cast<size_t>(width) * 4);
}

void RenderFrame(TetrafoldSettings& s, SourceView source, DestinationView destination, int width,
                 int height) noexcept {
    if (width < 1 || height < 1) return;
    // While the selection is shown, the frame draws the first corner set over the source instead
    // of being mapped.
    if (s.showSelection != 0) {
        const Quadrilateral input{s.xA1, s.yA1, s.xB1, s.yB1, s.xC1, s.yC1, s.xD1, s.yD1};
        RenderSelection(source, destination, width, height, input);
        return;
    }
    const bool knownModes = (s.interpolation == kNearest || s.interpolation == kBilinear) &&
                            (s.transform == kBiquadratic || s.transform == kProjective || s.transform == kStrange);
    // The maps are rebuilt only when MapsBuiltFor reports that they do not match these settings
    // and this size.
    if (knownModes && !MapsBuiltFor(s, width, height)) BuildMaps(s, width, height);
    // If BuildMaps left no map, the frame is copied unchanged rather than sampled.
    if (!knownModes || s.mapX == nullptr) {
        CopyFrame(source, destination, width, height);
        return;
    }
    // The fill colour is converted by SwapRedBlue once per frame, not once per pixel.
    RenderMapped(source, destination, width, height, s.mapX, s.mapY, s.interpolation, SwapRedBlue(s.fillColour));
}

}  // namespace tetrafold

/*
 * Rotates a square picture about its centre in 32.32 fixed point and fills the pixels that see no
 * source with a fill colour. AngleCode turns degrees into a 32-bit turn code. From that code,
 * PlanRotation derives cosine and negated-sine steps, one RowSpan per destination row and a cubic
 * weight table, all kept in a RotationState. Each span splits its row into fill, a bilinear lead
 * edge, a bicubic interior, a bilinear trail edge and fill. RenderRotationRegion walks those
 * parts, sending interior runs to the kernel of the chosen CPU level. Call PlanRotation before
 * rendering and ReleaseRotation afterwards.
 */
#include "filters/rireda/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filters/rireda/rotation_kernels.h"
#include "filters/rireda/working_memory.h"
#include "frame_scaler/kernels.h"

namespace rireda {

namespace {

// One whole pixel in 32.32 fixed point; kOne >> 1 is half a pixel.
constexpr int64_t kOne = int64_t{1} << 32;
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// cos through the portable sine, so both builds get the same steps; for
// |θ| ≥ π/4 the subtraction is exact.
double PortableCosine(double theta) { return frame_scaler::PortableSine(kHalfPi - std::fabs(theta)); }

// C++ division truncates toward zero, so the quotient is lowered when there is a remainder and the
// signs differ: FloorDiv(-7, 2) gives -3, then -4.
int64_t FloorDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

// ceil(n/d) = −floor(−n/d): CeilDiv(7, 2) = −FloorDiv(-7, 2) = 4.
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// Half-open range of indices [first, end).
struct IndexRange {
    int64_t first;
    int64_t end;  // empty when end <= first
};

// Indices i in [0, n) with lo <= x + i × step < hi.
IndexRange Solve(int64_t x, int64_t step, int64_t lo, int64_t hi, int32_t n) {
    IndexRange r{};
    // With no step the position never moves, so either every index qualifies or none does.
    if (step == 0) {
        r.first = 0;
        r.end = (lo <= x && x < hi) ? n : 0;
        return r;
    }
    // For a positive step, x + i·step ≥ lo gives i ≥ (lo−x)/step, and x + i·step < hi gives i <
    // (hi−x)/step. Example: x=0, step=2, lo=3, hi=8 gives first 2 and end 4, so the positions are
    // 4 and 6.
    if (step > 0) {
        r.first = CeilDiv(lo - x, step);
        r.end = CeilDiv(hi - x, step);
    } else {
        // A negative step flips both inequalities. Example: x=10, step=-2, lo=3, hi=8 gives first
        // floor(-2/-2)+1 = 2 and end floor(-7/-2)+1 = 4, so the positions are 6 and 4.
        r.first = FloorDiv(hi - x, step) + 1;
        r.end = FloorDiv(lo - x, step) + 1;
    }
    // Clamping keeps end ≤ first whenever the range was already empty.
    r.first = std::clamp<int64_t>(r.first, 0, n);
    r.end = std::clamp<int64_t>(r.end, 0, n);
    return r;
}

// The result may be empty (end ≤ first); callers test for that.
IndexRange Intersect(IndexRange a, IndexRange b) { return {std::max(a.first, b.first), std::min(a.end, b.end)}; }

// Bounds are positions relative to the picture's centre, half-open like IndexRange.
struct Regions {
    int64_t outerX0, outerX1, outerY0, outerY1;
    int64_t innerX0, innerX1, innerY0, innerY1;
};

// Outer: at least one bilinear neighbour inside; inner: all sixteen bicubic taps inside.
Regions RegionsFor(int32_t width, int32_t height) {
    // width << 31 is width/2 in 32.32, and it is exact for odd widths. For width 8, adding this
    // half moves outer X to memory x in [-1, 8) and inner X to [1, 6). A floor of at least 1 and
    // at most W−3 keeps taps floor−1 … floor+2 inside.
    const int64_t halfW = static_cast<int64_t>(width) << 31;
    const int64_t halfH = static_cast<int64_t>(height) << 31;
    return {-halfW - kOne, halfW,        -halfH - kOne, halfH,
            -halfW + kOne, halfW - 2 * kOne, -halfH + kOne, halfH - 2 * kOne};
}

// a, b, c and d are the first outer, first inner, first non-inner and first non-outer indices.
// Adding half the size turns the centre-relative position at index a into memory coordinates.
RowSpan SpanFromIndices(int64_t a, int64_t b, int64_t c, int64_t d, int64_t x, int64_t y, int64_t stepX,
                        int64_t stepY, int32_t width, int32_t height) {
    RowSpan span{};
    span.leadFill = static_cast<int32_t>(a);
    span.leadEdge = static_cast<int32_t>(b - a);
    span.trailEdge = static_cast<int32_t>(d - c);
    span.trailFill = static_cast<int32_t>(width - d);
    span.sourceX = x + a * stepX + (static_cast<int64_t>(width) << 31);
    span.sourceY = y + a * stepY + (static_cast<int64_t>(height) << 31);
    return span;
}

// memcpy reads four bytes at any alignment without breaking aliasing rules.
uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Swaps bytes 0 and 2 and drops the top byte: 0x00332211 becomes 0x00112233, which puts the
// low-byte red into bits 16-23.
uint32_t FillPixel(uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

uint32_t EdgeSample(const uint8_t* source, ptrdiff_t pitch, int32_t width, int32_t height, int64_t x, int64_t y,
                    uint32_t fill) {
    // The shift floors negative positions too, so x = -0.5 gives column -1 and a fraction of
    // 128/256.
    const int64_t xi = x >> 32;
    const int64_t yi = y >> 32;
    auto at = [&](int64_t column, int64_t row) {
        // Taps outside the source read the fill colour. When all four taps are outside, the blend
        // returns fill exactly, because the weights sum to 256.
        if (column < 0 || column >= width || row < 0 || row >= height) return fill;
        return Load(source + row * pitch + column * 4);
    };
    return BlendBilinear(at(xi, yi), at(xi + 1, yi), at(xi, yi + 1), at(xi + 1, yi + 1),
                         static_cast<uint32_t>((x >> 24) & 255), static_cast<uint32_t>((y >> 24) & 255));
}

}  // namespace

// Example: 90 degrees gives (0.25 − 0.5)·2^32 = −2^30, which becomes 0xC0000000, and adding 2^31
// wraps to 0x40000000. Read signed, that is 2^30, a quarter turn. 0 degrees gives −2^31 + 2^31 =
// 0.
uint32_t AngleCode(double degrees) {
    double v = (degrees * (1.0 / 360.0) - 0.5) * kTwoTo32;
    if (!std::isfinite(v)) return 0;
    // Beyond 2^63 the value is a whole multiple of 2^11; only its residue modulo
    // 2^64 decides the low 32 bits, and fmod finds it exactly.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (std::fabs(v) >= kTwoTo63) {
        // fmod keeps the sign of v. The two corrections then bring it into [−2^63, 2^63), so the
        // cast below is defined.
        v = std::fmod(v, kTwoTo64);
        if (v >= kTwoTo63) v -= kTwoTo64;
        if (v < -kTwoTo63) v += kTwoTo64;
    }
    const int64_t whole = static_cast<int64_t>(v);
    return static_cast<uint32_t>(static_cast<uint64_t>(whole)) + 0x80000000u;
}

// The weights always sum to 256. Example: fx=128 and fy=0 give g=0, w00=128 and w10=128, an even
// mix of the two left-right neighbours.
uint32_t BlendBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t g = (fx * fy) >> 8;
    const uint32_t w00 = 256 - fx - fy + g, w10 = fx - g, w01 = fy - g, w11 = g;
    // Red and blue share one multiply. Each lane's sum is at most 255·256 = 0xFF00, so the blue
    // lane never carries into red.
    const uint32_t redBlue =
        (((p00 & 0xFF00FFu) * w00 + (p10 & 0xFF00FFu) * w10 + (p01 & 0xFF00FFu) * w01 + (p11 & 0xFF00FFu) * w11) >>
         8) & 0xFF00FFu;
    const uint32_t green =
        (((p00 & 0xFF00u) * w00 + (p10 & 0xFF00u) * w10 + (p01 & 0xFF00u) * w01 + (p11 & 0xFF00u) * w11) >> 8) &
        0xFF00u;
    return redBlue | green;
}

uint32_t Cubic4Tap(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, const int16_t* entry) {
    // The entry is packed w0,w1,w0,w1,w2,w3,w2,w3, so slots 0, 1, 4 and 5 hold w0 … w3. The
    // weights are scaled by 2^14, and 8192 rounds to nearest. Example: the entry 0,16384,0,0
    // returns c1 unchanged.
    const int32_t w0 = entry[0], w1 = entry[1], w2 = entry[4], w3 = entry[5];
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t s = w0 * static_cast<int32_t>((c0 >> shift) & 255) + w1 * static_cast<int32_t>((c1 >> shift) & 255) +
                          w2 * static_cast<int32_t>((c2 >> shift) & 255) + w3 * static_cast<int32_t>((c3 >> shift) & 255) +
                          8192;
        const int32_t v = s >> 14;
        result |= static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    }
    return result;
}

void InteriorRun_C(const uint8_t* source, ptrdiff_t pitch, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                   int32_t count, const int16_t* weights, uint32_t* out) {
    for (int32_t k = 0; k < count; ++k) {
        // The 4 × 4 block starts one column left of and one row above the floor of the position.
        const uint8_t* p = source + ((y >> 32) - 1) * pitch + ((x >> 32) - 1) * 4;
        // The weight entry is chosen by the top eight fraction bits. That gives 256 entries of 8
        // int16 values, the 4096 bytes PlanRotation allocates.
        const int16_t* wx = weights + 8 * ((x >> 24) & 255);
        const int16_t* wy = weights + 8 * ((y >> 24) & 255);
        uint32_t rows[4];
        // Each row is filtered horizontally first, then the four row results are filtered
        // vertically.
        for (int r = 0; r < 4; ++r, p += pitch) rows[r] = Cubic4Tap(Load(p), Load(p + 4), Load(p + 8), Load(p + 12), wx);
        out[k] = Cubic4Tap(rows[0], rows[1], rows[2], rows[3], wy);
        x += stepX;
        y += stepY;
    }
}

namespace {

// Only instruction sets compiled into this build get an entry; the plain C run is always present.
constexpr platform::KernelEntry<InteriorRunFunction> kInteriorRunEntries[] = {
    {platform::CpuLevel::kPlain, &InteriorRun_C},
#if defined(FILTERS_HAVE_SSE2)
    {platform::CpuLevel::kSse2, &InteriorRun_SSE2},
#endif
#if defined(FILTERS_HAVE_AVX2)
    {platform::CpuLevel::kAvx2, &InteriorRun_AVX2},
#endif
#if defined(FILTERS_HAVE_AVX512)
    {platform::CpuLevel::kAvx512, &InteriorRun_AVX512},
#endif
};
constexpr platform::KernelTable<InteriorRunFunction> kInteriorRuns{kInteriorRunEntries};

/// The interior run for the level FILTERS_CPU allows, chosen once.
InteriorRunFunction DefaultInteriorRun() {
    // A function-local static is initialised once, even under concurrent first calls, so the level
    // is fixed for the process.
    static const InteriorRunFunction run = InteriorRunFor(platform::ActiveCpuLevel()).kernels;
    return run;
}

}  // namespace

const platform::KernelEntry<InteriorRunFunction>& InteriorRunFor(platform::CpuLevel level) {
    return kInteriorRuns.For(level);
}

platform::CpuLevelList InteriorRunLevels() { return kInteriorRuns.Levels(); }

namespace detail {

// A straight walk: a is the first outer pixel, b the first inner pixel from a, c the first
// non-inner pixel from b and d the first non-outer pixel from c. ComputeRowSpan must give the same
// five boundaries.
RowSpan ScanRowSpan(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t width, int32_t height) {
    const Regions g = RegionsFor(width, height);
    auto outer = [&](int64_t i) {
        const int64_t px = x + i * stepX, py = y + i * stepY;
        return g.outerX0 <= px && px < g.outerX1 && g.outerY0 <= py && py < g.outerY1;
    };
    auto inner = [&](int64_t i) {
        const int64_t px = x + i * stepX, py = y + i * stepY;
        return g.innerX0 <= px && px < g.innerX1 && g.innerY0 <= py && py < g.innerY1;
    };
    int64_t a = 0;
    while (a < width && !outer(a)) ++a;
    int64_t b = a;
    while (b < width && !inner(b)) ++b;
    int64_t c = b;
    while (c < width && inner(c)) ++c;
    int64_t d = c;
    while (d < width && outer(d)) ++d;
    return SpanFromIndices(a, b, c, d, x, y, stepX, stepY, width, height);
}

RowSpan ComputeRowSpan(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int32_t width, int32_t height) {
    const Regions g = RegionsFor(width, height);
    // Along a row each region is one run of indices: a line meets a box in one piece.
    const IndexRange outer = Intersect(Solve(x, stepX, g.outerX0, g.outerX1, width),
                                       Solve(y, stepY, g.outerY0, g.outerY1, width));
    const IndexRange inner = Intersect(Solve(x, stepX, g.innerX0, g.innerX1, width),
                                       Solve(y, stepY, g.innerY0, g.innerY1, width));
    // With no outer pixels, every boundary is width, so the whole row is lead fill.
    int64_t a = width, b = width, c = width, d = width;
    if (outer.end > outer.first) {
        a = outer.first;
        if (inner.end > inner.first) {  // the inner box lies inside the outer one
            b = inner.first;
            c = inner.end;
            // If the inner range is empty, b, c and d stay at width, and every pixel from a to the
            // row's end counts as lead edge. Pixels past the outer range there read four fill taps
            // and so come out as fill.
            d = c < width ? std::max(c, outer.end) : width;
        }
    }
    return SpanFromIndices(a, b, c, d, x, y, stepX, stepY, width, height);
}

}  // namespace detail

int PlanRotation(RotationState& state, int32_t width, int32_t height) {
    // Example: code 0x40000000 reads as 2^30, and 2^30·2π/2^32 = π/2.
    const double theta = static_cast<double>(static_cast<int32_t>(state.angleCode)) * kTwoPi / kTwoTo32;
    state.cosStep = static_cast<int64_t>(std::floor(PortableCosine(theta) * kTwoTo32 + 0.5));
    // Both steps are rounded to nearest. sinStep stores −sin θ.
    state.sinStep = static_cast<int64_t>(std::floor(-frame_scaler::PortableSine(theta) * kTwoTo32 + 0.5));
    state.spans = nullptr;
    state.weights = nullptr;
    // For non-positive sizes both table pointers stay null, and the return value is 1.
    if (width < 1 || height < 1) return 1;

    // The byte count is computed in 64 bits, so a large height cannot overflow it.
    const uint64_t spanBytes = static_cast<uint64_t>(height) * sizeof(RowSpan);
    state.spans = static_cast<RowSpan*>(detail::AllocateWorking(spanBytes));
    if (state.spans == nullptr) return 1;
    std::memset(state.spans, 0, static_cast<size_t>(spanBytes));

    const int64_t cs = state.cosStep, ss = state.sinStep;
    const int64_t w1 = width - 1, h1 = height - 1;
    // Makes source position ((W − 1)/2, (H − 1)/2) the fixed point; divisions truncate.
    int64_t x = (h1 * ss - w1 * cs) / 2 - (kOne >> 1);
    int64_t y = -(kOne >> 1) - (w1 * ss + h1 * cs) / 2;
    for (int32_t j = 0; j < height; ++j) {
        state.spans[j] = detail::ComputeRowSpan(x, y, cs, ss, width, height);
        x -= ss;
        y += cs;
    }

    // The table holds 256 entries × 8 int16 = 4096 bytes. If this allocation fails, spans stay
    // allocated until ReleaseRotation.
    state.weights = static_cast<int16_t*>(detail::AllocateWorking(4096));
    if (state.weights == nullptr) return 1;
    frame_scaler::BuildCubicWeights(state.weights, -0.75, true);
    return 0;
}

namespace {

void RenderRegionWith(InteriorRunFunction interiorRun, const RotationState& state,
                      const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source, int32_t left,
                      int32_t bottom) {
    // The span table was planned for the source's width, so the ends below are source columns.
    const int32_t width = source.width;  // the rotated square has the source's size
    const int32_t right = left + destination.width;
    const uint32_t fill = FillPixel(state.fillColour);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data);
    const ptrdiff_t pitch = source.pitch;
    const int64_t cs = state.cosStep, ss = state.sinStep;
    for (int32_t j = 0; j < destination.height; ++j) {
        const RowSpan& span = state.spans[bottom + j];
        // Shifting the row pointer back by left lets out[i] take a source column i in [left,
        // right).
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination.data) +
                                                    static_cast<ptrdiff_t>(j) * destination.pitch) - left;
        // Columns where the row's parts end: fill, lead edge, interior, trail edge, fill.
        const int32_t ends[5] = {span.leadFill, span.leadFill + span.leadEdge,
                                 width - span.trailEdge - span.trailFill, width - span.trailFill, width};
        // Each part is clipped to [left, right), so a region renders exactly the pixels the full
        // picture has there.
        int32_t begin = 0;
        for (int part = 0; part < 5; ++part) {
            const int32_t from = std::max(begin, left), to = std::min(ends[part], right);
            begin = ends[part];
            if (from >= to) continue;
            if (part == 0 || part == 4) {
                for (int32_t i = from; i < to; ++i) out[i] = fill;
                continue;
            }
            // Every position is the span's start plus a whole number of steps (exact).
            int64_t x = span.sourceX + (from - span.leadFill) * cs;
            int64_t y = span.sourceY + (from - span.leadFill) * ss;
            if (part == 2) {
                interiorRun(src, pitch, x, y, cs, ss, to - from, state.weights, out + from);
                continue;
            }
            // Edge pixels test each tap against the source bounds, unlike the interior run.
            for (int32_t i = from; i < to; ++i, x += cs, y += ss)
                out[i] = EdgeSample(src, pitch, source.width, source.height, x, y, fill);
        }
    }
}

}  // namespace

// Uses the level chosen once for the process.
void RenderRotationRegion(const RotationState& state, const plugin_api::FrameBitmap& destination,
                          const plugin_api::FrameBitmap& source, int32_t left, int32_t bottom) {
    RenderRegionWith(DefaultInteriorRun(), state, destination, source, left, bottom);
}

// Takes an explicit level, so the kernels of different levels can be run side by side.
void RenderRotationRegion(const RotationState& state, const plugin_api::FrameBitmap& destination,
                          const plugin_api::FrameBitmap& source, int32_t left, int32_t bottom,
                          platform::CpuLevel level) {
    RenderRegionWith(InteriorRunFor(level).kernels, state, destination, source, left, bottom);
}

void RenderRotation(const RotationState& state, const plugin_api::FrameBitmap& destination,
                    const plugin_api::FrameBitmap& source) {
    // The whole picture is the region at column 0 and row 0 with the destination's size.
    RenderRotationRegion(state, destination, source, 0, 0);
}

void RenderRotation(const RotationState& state, const plugin_api::FrameBitmap& destination,
                    const plugin_api::FrameBitmap& source, platform::CpuLevel level) {
    RenderRotationRegion(state, destination, source, 0, 0, level);
}

int ReleaseRotation(RotationState& state) {
    detail::FreeWorking(state.spans);
    detail::FreeWorking(state.weights);
    // Nulling both pointers leaves the state looking like it does before a plan.
    state.spans = nullptr;
    state.weights = nullptr;
    return 0;
}

}  // namespace rireda

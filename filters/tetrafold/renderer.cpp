// The per-frame work: integer-only sampling over the precomputed maps, row by row through
// the plain loops or the row kernels of the best instruction set allowed, in bands of rows
// on the caller's pool (each row depends on nothing but its own inputs).
#include "filters/tetrafold/renderer.h"

#include <cmath>
#include <cstring>

#include "filters/tetrafold/render_kernels.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "platform/kernel_choice.h"

namespace tetrafold {
namespace {

// pitch is a signed byte stride, so rows may run upward in memory; row * pitch is computed in
// ptrdiff_t.
inline const uint32_t* SourceRow(SourceView source, ptrdiff_t row) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source.data) + row * source.pitch);
}
// Same arithmetic as SourceRow, for the writable destination.
inline uint32_t* DestinationRow(DestinationView destination, ptrdiff_t row) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination.data) + row * destination.pitch);
}

/// Whether every byte offset a bilinear or nearest sample may take, row * pitch + 4 * column
/// plus one row and one pixel, fits a signed 32-bit number.
inline bool FitsVectorOffsets(const SampleSource& s) {
    // The bound uses the stride's magnitude, so a negative pitch gives the same answer as a
    // positive one.
    const int64_t pitch = s.pitch < 0 ? -int64_t{s.pitch} : int64_t{s.pitch};
    // Example: 1920 x 1080 with pitch 7680 gives (7680 + 7680 + 8) * 1081 = 16,612,808, far under
    // INT32_MAX, so the vector kernels may run.
    return (pitch + 4 * int64_t{s.width} + 8) * (int64_t{s.height} + 1) < int64_t{INT32_MAX};
}

// The plain reference loops, one pixel at a time.
void NearestRow(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                const int32_t*, const int32_t*) {
    // The plain loops ignore the next-row pointers and so never prefetch.
    for (int column = 0; column < width; ++column) out[column] = pixel::Nearest(s, rowX[column], rowY[column]);
}
void BilinearRow(const SampleSource& s, const int32_t* rowX, const int32_t* rowY, int width, uint32_t* out,
                 const int32_t*, const int32_t*) {
    for (int column = 0; column < width; ++column) out[column] = pixel::Bilinear(s, rowX[column], rowY[column]);
}
// Column and row reach pixel::Selection in memory coordinates, matching the edges that
// RenderSelection builds.
void SelectionRow(const SelectionEdge edges[4], int row, const uint32_t* in, int width, uint32_t* out) {
    for (int column = 0; column < width; ++column) out[column] = pixel::Selection(edges, column, row, in[column]);
}

using KernelEntry = platform::KernelEntry<const RenderKernels* (*)() noexcept>;
// The plain entry has no kernel getter. The other entries exist only when the build defines the
// matching macro.
constexpr KernelEntry kEntries[] = {
    {platform::CpuLevel::kPlain, nullptr},
#if defined(FILTERS_HAVE_SSE2)
    {platform::CpuLevel::kSse2, RenderKernelsSse2},
#endif
#if defined(FILTERS_HAVE_AVX2)
    {platform::CpuLevel::kAvx2, RenderKernelsAvx2},
#endif
#if defined(FILTERS_HAVE_AVX512)
    {platform::CpuLevel::kAvx512, RenderKernelsAvx512},
#endif
};
constexpr platform::KernelTable<const RenderKernels* (*)() noexcept> kKernels{kEntries};

/// The row kernels under `cap`; null for the plain loops.
const RenderKernels* KernelsFor(platform::CpuLevel cap) {
    // kKernels chooses the entry for cap. A null getter leaves the plain loops in use.
    const KernelEntry& entry = kKernels.For(cap);
    return entry.kernels != nullptr ? entry.kernels() : nullptr;
}

}  // namespace

// The levels that kKernels reports from kEntries.
platform::CpuLevelList RenderKernelLevels() noexcept { return kKernels.Levels(); }

// The level of the entry that KernelsFor would use for the same cap.
platform::CpuLevel RenderPathFor(platform::CpuLevel cap) noexcept { return kKernels.For(cap).level; }

void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel, platform::CpuLevel cap,
                  platform::BandPool& pool) noexcept {
    // An empty frame writes nothing.
    if (width < 1 || height < 1) return;
    // An interpolation other than 0 or 1 copies the source unchanged.
    if (interpolation != 0 && interpolation != 1) return CopyFrame(source, destination, width, height, pool);
    // The source is given the frame's width and height, so source and destination are taken to
    // have the same size.
    const SampleSource sample{reinterpret_cast<const uint8_t*>(source.data), source.pitch, width, height, fillPixel};
    MappedRowFunction renderRow = interpolation == 0 ? NearestRow : BilinearRow;
    // Vector kernels are used only when every sample offset fits 32 bits; otherwise the plain
    // loops stay, whatever cap allows.
    if (const RenderKernels* kernels = KernelsFor(cap); kernels != nullptr && FitsVectorOffsets(sample))
        renderRow = interpolation == 0 ? kernels->nearestRow : kernels->bilinearRow;
    // Each band writes its own destination rows; the source and the maps are only read.
    pool.Run(height, width, [&](const platform::Band& band) {
        for (int row = band.begin; row < band.end; ++row) {
            // The maps hold width entries per row with no padding. The index is computed in size_t
            // so that row * width cannot overflow int.
            const size_t first = static_cast<size_t>(row) * width;
            // The last row has no next row to prefetch, so the kernels receive null pointers.
            const bool last = row == height - 1;
            renderRow(sample, mapX + first, mapY + first, width, DestinationRow(destination, row),
                      last ? nullptr : mapX + first + width, last ? nullptr : mapY + first + width);
        }
    });
}

// Same as the full overload, run on platform::CallerThreadPool().
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel, platform::CpuLevel cap) noexcept {
    RenderMapped(source, destination, width, height, mapX, mapY, interpolation, fillPixel, cap,
                 platform::CallerThreadPool());
}

// Uses the active CPU level as the cap.
void RenderMapped(SourceView source, DestinationView destination, int width, int height, const int32_t* mapX,
                  const int32_t* mapY, int32_t interpolation, uint32_t fillPixel) noexcept {
    RenderMapped(source, destination, width, height, mapX, mapY, interpolation, fillPixel, platform::ActiveCpuLevel());
}

void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input, platform::CpuLevel cap, platform::BandPool& pool) noexcept {
    if (width < 1 || height < 1) return;
    // Corner y counts up from the bottom, while memory row 0 is y = height - 1. For example, with
    // height 100, y = 0 maps to row 99.
    auto memoryRow = [height](int32_t y) { return int64_t{height} - 1 - y; };
    const int64_t xs[4] = {input.xA, input.xB, input.xC, input.xD};
    const int64_t rs[4] = {memoryRow(input.yA), memoryRow(input.yB), memoryRow(input.yC), memoryRow(input.yD)};
    SelectionEdge edges[4];  // AB, BC, CD, DA
    for (int e = 0; e < 4; ++e) {
        // t wraps around, so edge 3 runs from D back to A.
        const int t = (e + 1) % 4;
        edges[e].xS = xs[e];
        edges[e].rS = rs[e];
        edges[e].dx = xs[t] - xs[e];
        edges[e].dr = rs[t] - rs[e];
        const double dx = static_cast<double>(edges[e].dx);
        const double dr = static_cast<double>(edges[e].dr);
        // A zero length, from two equal consecutive corners, makes pixel::Selection use factor 1
        // for that edge, so that edge changes nothing.
        edges[e].length = std::sqrt(dx * dx + dr * dr);
    }
    // The selection kernels need no offset check, because they read the source only through row
    // pointers.
    SelectionRowFunction renderRow = SelectionRow;
    if (const RenderKernels* kernels = KernelsFor(cap); kernels != nullptr)
        renderRow = kernels->selectionRow;
    pool.Run(height, width, [&](const platform::Band& band) {
        for (int row = band.begin; row < band.end; ++row)
            renderRow(edges, row, SourceRow(source, row), width, DestinationRow(destination, row));
    });
}

void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input, platform::CpuLevel cap) noexcept {
    RenderSelection(source, destination, width, height, input, cap, platform::CallerThreadPool());
}

void RenderSelection(SourceView source, DestinationView destination, int width, int height,
                     const Quadrilateral& input) noexcept {
    RenderSelection(source, destination, width, height, input, platform::ActiveCpuLevel());
}

void CopyFrame(SourceView source, DestinationView destination, int width, int height,
               platform::BandPool& pool) noexcept {
    if (width < 1 || height < 1) return;
    pool.Run(height, width, [&](const platform::Band& band) {
        // Copies width * 4 bytes per row, so different pitches and any row padding are left alone.
        for (int row = band.begin; row < band.end; ++row)
            std::memcpy(DestinationRow(destination, row), SourceRow(source, row), static_cast<size_t>(width) * 4);
    });
}

void CopyFrame(SourceView source, DestinationView destination, int width, int height) noexcept {
    CopyFrame(source, destination, width, height, platform::CallerThreadPool());
}

void RenderFrame(TetrafoldSettings& s, SourceView source, DestinationView destination, int width, int height,
                 platform::BandPool& pool) noexcept {
    if (width < 1 || height < 1) return;
    const platform::CpuLevel cap = platform::ActiveCpuLevel();
    // In the selection view, each pixel is tinted by its distance to the quadrilateral's edges
    // instead of being remapped.
    if (s.showSelection != 0) {
        const Quadrilateral input{s.xA1, s.yA1, s.xB1, s.yB1, s.xC1, s.yC1, s.xD1, s.yD1};
        RenderSelection(source, destination, width, height, input, cap, pool);
        return;
    }
    // Only known interpolation and transform modes use the maps; any other combination copies the
    // frame.
    const bool knownModes = (s.interpolation == kNearest || s.interpolation == kBilinear) &&
                            (s.transform == kBiquadratic || s.transform == kProjective || s.transform == kStrange);
    // The maps are rebuilt only when MapsBuiltFor reports that they do not match these settings
    // and this size.
    if (knownModes && !MapsBuiltFor(s, width, height)) BuildMaps(s, width, height, pool);
    // BuildMaps may leave mapX null, in which case the frame is copied instead.
    if (!knownModes || s.mapX == nullptr) {
        CopyFrame(source, destination, width, height, pool);
        return;
    }
    // The fill colour passes through SwapRedBlue before it is used as the fill pixel.
    RenderMapped(source, destination, width, height, s.mapX, s.mapY, s.interpolation, SwapRedBlue(s.fillColour), cap,
                 pool);
}

void RenderFrame(TetrafoldSettings& s, SourceView source, DestinationView destination, int width,
                 int height) noexcept {
    // Same as the full overload, run on platform::CallerThreadPool().
    RenderFrame(s, source, destination, width, height, platform::CallerThreadPool());
}

}  // namespace tetrafold

#include "filters/calmora/smoothing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "filters/calmora/smoothing_kernels.h"
#include "platform/kernel_choice.h"

namespace calmora {
namespace {

int Lane(uint32_t pixel, int lane) { return static_cast<int>((pixel >> (8 * lane)) & 0xFF); }

int ClampLane(int64_t value) {
    return static_cast<int>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

int64_t ClampByte(int64_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

int ShiftCount(int count) { return count < 0 ? 0 : count > 63 ? 63 : count; }

const uint32_t* SourceRow(const void* base, ptrdiff_t pitch, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(base) + pitch * y);
}

uint32_t* DestinationRow(void* base, ptrdiff_t pitch, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(base) + pitch * y);
}

int WindowRadius(const SmoothingParameters& p) { return p.radius <= 1 ? 1 : p.radius; }

bool IsThreeByThree(const SmoothingParameters& p) { return p.radius <= 1; }

/// The 3x3 window leaves the first and last memory rows as they are: copies row y when it
/// is one of them and says so.
bool CopiedEdgeRow(const uint32_t* in, uint32_t* out, int width, int height, const SmoothingParameters& p, int y) {
    if (!IsThreeByThree(p) || (y != 0 && y != height - 1)) return false;
    std::memcpy(out, in, static_cast<size_t>(width) * 4);
    return true;
}

/// The reference for memory rows [first, last): every pixel through SmoothPixel, the
/// first and last row and column of the 3x3 window copied.
void SmoothReferenceRows(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch,
                         int width, int height, const SmoothingParameters& p, int first, int last) {
    const bool threeByThree = IsThreeByThree(p);
    for (int y = first; y < last; ++y) {
        const uint32_t* in = SourceRow(source, sourcePitch, y);
        uint32_t* out = DestinationRow(destination, destinationPitch, y);
        if (CopiedEdgeRow(in, out, width, height, p, y)) continue;
        for (int x = 0; x < width; ++x)
            out[x] = threeByThree && (x == 0 || x == width - 1)
                         ? in[x]
                         : SmoothPixel(source, sourcePitch, width, height, x, y, p);
    }
}

using platform::CpuLevel;
using KernelEntry = platform::KernelEntry<const RowKernels* (*)() noexcept>;
constexpr KernelEntry kEntries[] = {
    {CpuLevel::kPlain, nullptr},
#if defined(FILTERS_HAVE_SSE2)
    {CpuLevel::kSse2, RowKernelsSse2},
#endif
#if defined(FILTERS_HAVE_AVX2)
    {CpuLevel::kAvx2, RowKernelsAvx2},
#endif
#if defined(FILTERS_HAVE_AVX512)
    {CpuLevel::kAvx512, RowKernelsAvx512},
#endif
#if defined(FILTERS_HAVE_AVX512VBMI)
    {CpuLevel::kAvx512, RowKernelsAvx512Vbmi, platform::CpuExtension::kAvx512Vbmi},
#endif
};
constexpr platform::KernelTable<const RowKernels* (*)() noexcept> kKernels{kEntries};

/// A plane value outside the frame: its difference from any centre (35 to 290) gives
/// every squared half at least 289 and the three together at most 63075, so the weight
/// is 0 at every level in both weightings and no 16-bit lane overflows. Columns of it on
/// both sides of a row let the kernels compute the border pixels of a window cut at the
/// frame's left and right edges.
constexpr int16_t kOutside = 290;

/// Plane rows start on this boundary (in 16-bit values): a vector load at an aligned
/// column then stays within one cache line.
constexpr size_t kPlaneAlignment = 32;

/// The vector path for memory rows [first, last): source rows are widened once into a
/// ring of 2r + 1 plane rows with columns of kOutside on each side, and the row kernels
/// compute every pixel (the 3x3 window too, whose first and last row and column are then
/// copied over). Each call has a ring of its own, so bands of rows can run side by side.
/// Returns false (nothing written) when the ring cannot be allocated.
bool SmoothVectorRows(const RowKernels& kernels, const void* source, ptrdiff_t sourcePitch, void* destination,
                      ptrdiff_t destinationPitch, int width, int height, const SmoothingParameters& p, int first,
                      int last) {
    const int r = WindowRadius(p);
    const int slots = 2 * r + 1;
    // Each plane: one aligned block of kOutside before column 0, the row, at least r more
    // columns of kOutside, rounded up so that every plane's column 0 is aligned.
    const size_t planeLength = (kPlaneAlignment + static_cast<size_t>(width) + r + kPlaneAlignment - 1) /
                               kPlaneAlignment * kPlaneAlignment;
    const size_t ringLength = planeLength * 3 * slots + kPlaneAlignment;
    auto* memory = static_cast<int16_t*>(std::malloc(ringLength * sizeof(int16_t)));
    if (memory == nullptr) return false;
    std::fill_n(memory, ringLength, kOutside);  // widening overwrites all but the side columns
    const size_t misalignment = reinterpret_cast<uintptr_t>(memory) / sizeof(int16_t) % kPlaneAlignment;
    int16_t* const ring = memory + (kPlaneAlignment - misalignment) % kPlaneAlignment;

    const KernelParameters k{static_cast<int16_t>(p.threshold),
                             static_cast<int16_t>(p.normMultiplier << (16 - p.normShift)), p.weightShift,
                             p.showNoise};
    const SmoothSpanFunction span = kernels.span[r - 1][p.perChannel ? 1 : 0];
    const bool threeByThree = IsThreeByThree(p);
    // Channel c of ring slot `row`; the returned pointer is column 0.
    auto plane = [&](int row, int c) {
        return ring + planeLength * (3 * static_cast<size_t>(row % slots) + c) + kPlaneAlignment;
    };

    int widened = first - r < 0 ? 0 : first - r;  // rows below this one are in the ring
    for (int y = first; y < last; ++y) {
        const uint32_t* in = SourceRow(source, sourcePitch, y);
        uint32_t* out = DestinationRow(destination, destinationPitch, y);
        if (CopiedEdgeRow(in, out, width, height, p, y)) continue;
        const int low = y - r < 0 ? 0 : y - r;
        const int high = y + r > height - 1 ? height - 1 : y + r;
        for (; widened <= high; ++widened)
            kernels.toPlanes(SourceRow(source, sourcePitch, widened), width, plane(widened, 0), plane(widened, 1),
                             plane(widened, 2));
        PlaneRow rows[7];
        for (int i = 0; i <= high - low; ++i) rows[i] = PlaneRow{{plane(low + i, 0), plane(low + i, 1), plane(low + i, 2)}};
        const uint32_t* next = widened < height ? SourceRow(source, sourcePitch, widened) : nullptr;
        // From column 0, so that the vectors' loads are aligned; the 3x3 window's copied
        // columns are computed too (from kOutside beyond the edge) and then copied over.
        span(rows, high - low + 1, y - low, in, 0, width, out, next, k);
        if (threeByThree) {
            out[0] = in[0];
            out[width - 1] = in[width - 1];
        }
    }
    std::free(memory);
    return true;
}

}  // namespace

bool IsTableParameters(const SmoothingParameters& p) noexcept {
    const bool level = p.weightShift >= 3 && p.weightShift <= 7 && p.threshold == (1 << p.weightShift);
    const bool window = (p.radius == 1 && p.normMultiplier == 7 && p.normShift == 6) ||
                        (p.radius == 2 && p.normMultiplier == 5 && p.normShift == 7) ||
                        (p.radius == 3 && p.normMultiplier == 21 && p.normShift == 10);
    return level && window;
}

namespace {

/// The kernels Smooth uses under `cap` (the plain entry: the reference).
const KernelEntry& PathFor(const SmoothingParameters& p, int width, int height, CpuLevel cap) noexcept {
    if (!IsTableParameters(p) || width <= 0 || height <= 0 || (IsThreeByThree(p) && height <= 2))  // only copies
        cap = CpuLevel::kPlain;
    return kKernels.For(cap, [width](const KernelEntry& entry) { return entry.kernels()->pixelsPerVector <= width; });
}

}  // namespace

platform::CpuLevelList KernelLevels() noexcept { return kKernels.Levels(); }

CpuLevel SmoothingPathFor(const SmoothingParameters& p, int width, int height, CpuLevel cap) noexcept {
    return PathFor(p, width, height, cap).level;
}

bool SmoothWithKernels(const RowKernels& kernels, const void* source, ptrdiff_t sourcePitch, void* destination,
                       ptrdiff_t destinationPitch, int width, int height, const SmoothingParameters& p) noexcept {
    return SmoothVectorRows(kernels, source, sourcePitch, destination, destinationPitch, width, height, p, 0, height);
}

void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::CpuLevel cap, platform::BandPool& pool) noexcept {
    if (width <= 0 || height <= 0) return;
    const KernelEntry& path = PathFor(p, width, height, cap);
    // Rows depend only on the source, so each band reads the rows around its own and writes
    // its own: the bytes are the same for any split.
    pool.Run(height, width, [&](const platform::Band& band) {
        if (path.kernels != nullptr && SmoothVectorRows(*path.kernels(), source, sourcePitch, destination,
                                                        destinationPitch, width, height, p, band.begin, band.end))
            return;
        SmoothReferenceRows(source, sourcePitch, destination, destinationPitch, width, height, p, band.begin, band.end);
    });
}

void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::CpuLevel cap) noexcept {
    Smooth(source, sourcePitch, destination, destinationPitch, width, height, p, cap, platform::CallerThreadPool());
}

void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p, platform::BandPool& pool) noexcept {
    Smooth(source, sourcePitch, destination, destinationPitch, width, height, p, platform::ActiveCpuLevel(), pool);
}

void Smooth(const void* source, ptrdiff_t sourcePitch, void* destination, ptrdiff_t destinationPitch, int width,
            int height, const SmoothingParameters& p) noexcept {
    Smooth(source, sourcePitch, destination, destinationPitch, width, height, p, platform::ActiveCpuLevel());
}

void NeighbourWeights(const int difference[3], int threshold, bool perChannel, int weight[3]) noexcept {
    int q[3];
    for (int lane = 0; lane < 3; ++lane) {
        const int half = difference[lane] >> 1;  // rounds toward minus infinity: -1 gives -1
        q[lane] = half * half;
    }
    if (perChannel) {
        for (int lane = 0; lane < 3; ++lane) weight[lane] = threshold > q[lane] ? threshold - q[lane] : 0;
    } else {
        const int s = (q[0] + q[1] + q[2]) >> 2;
        weight[0] = weight[1] = weight[2] = threshold > s ? threshold - s : 0;
    }
}

uint32_t SmoothPixel(const void* source, ptrdiff_t sourcePitch, int width, int height, int x, int y,
                     const SmoothingParameters& p) noexcept {
    // 64-bit window bounds: a radius from a damaged record may be as large as int allows.
    const int64_t r = WindowRadius(p);
    const int firstRow = static_cast<int>(y - r < 0 ? 0 : y - r);
    const int lastRow = static_cast<int>(y + r > height - 1 ? height - 1 : y + r);
    const int firstColumn = static_cast<int>(x - r < 0 ? 0 : x - r);
    const int lastColumn = static_cast<int>(x + r > width - 1 ? width - 1 : x + r);

    const uint32_t centre = SourceRow(source, sourcePitch, y)[x];
    int c[3], a[3] = {0, 0, 0};
    for (int lane = 0; lane < 3; ++lane) c[lane] = Lane(centre, lane);
    // The top lane is left out: its weight is zero per channel, and jointly its
    // sum is multiplied by m = 0, so its correction is always 0.
    for (int row = firstRow; row <= lastRow; ++row) {
        const uint32_t* in = SourceRow(source, sourcePitch, row);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            int d[3], w[3];
            for (int lane = 0; lane < 3; ++lane) d[lane] = Lane(in[column], lane) - c[lane];
            NeighbourWeights(d, p.threshold, p.perChannel, w);
            for (int lane = 0; lane < 3; ++lane)
                a[lane] = ClampLane(a[lane] + static_cast<int64_t>(d[lane]) * w[lane]);
        }
    }
    uint32_t out = p.showNoise ? 0u : (centre & 0xFF000000u);
    for (int lane = 0; lane < 3; ++lane) {
        const int64_t correction =
            ((static_cast<int64_t>(a[lane]) >> ShiftCount(p.weightShift)) * p.normMultiplier) >> ShiftCount(p.normShift);
        const int64_t value = p.showNoise ? 128 + 16 * correction : c[lane] + correction;
        out |= static_cast<uint32_t>(ClampByte(value)) << (8 * lane);
    }
    return out;
}

}  // namespace calmora

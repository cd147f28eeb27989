/*
 * Scales 32-bit bottom-up bitmaps with separable filters in 32.32 fixed point. Setup picks each
 * axis's mode, tap count and table, the vertical ring size and biases, and allocates the row ring
 * and column program; ProcessRows does nothing until Setup has succeeded. Each ProcessRows call
 * plans both axes with PlanAxis, splitting outputs into spans that repeat an edge pixel, use
 * clamped taps or read fully inside the source. It then runs HorizontalPass on source rows into
 * the ring and VerticalFilter over a ring window per output row. Nearest or bilinear on both axes
 * uses the ringless combined row functions instead.
 */
#include "frame_scaler/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "frame_scaler/pass_kernels.h"

namespace frame_scaler {

namespace {

constexpr double kTwoTo32 = 4294967296.0;
// Positions, steps and step × count stay below 2^61 so every span count and
// position of the planning is computed without 64-bit overflow.
constexpr double kPositionLimit = 2305843009213693952.0;
// PlanAxis rejects source lengths above this and tap counts above half of it.
constexpr int32_t kMaxSourcePixels = 1 << 28;
// Setup rejects any destination or source extent at or above this, or one that is not positive and
// finite.
constexpr double kMaxExtent = 1073741824.0;

// Gives the ceiling of n / d for d > 0, clamped to [0, limit]; for example, n = 5 and d = 2 give
// 3. Negative quotients clamp to 0, so truncation toward zero for negative n never reaches the
// result.
int32_t CeilDivClamp(int64_t n, int64_t d, int32_t limit) {
    int64_t q = (n + d - 1) / d;
    if (q < 0) q = 0;
    if (q > limit) q = limit;
    return static_cast<int32_t>(q);
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255u; }

uint32_t ClampByte(int32_t value) {
    return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value);
}

// Per byte, moves a toward b by u/256 and truncates; callers pass u in 0..255. For example, a = 0,
// b = 255, u = 128 gives 127.
uint32_t Lerp256(uint32_t a, uint32_t b, uint32_t u) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((Channel(a, shift) * (256 - u) + Channel(b, shift) * u) >> 8) << shift;
    return result;
}

// Four-tap edge kernel: colour bytes only, no rounding term, top byte 0.
uint32_t EdgeCubic(const uint32_t* pixels, const int32_t* weights, int count) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int32_t sum = 0;
        for (int j = 0; j < count; ++j) sum += weights[j] * static_cast<int32_t>(Channel(pixels[j], shift));
        if (sum < 0) sum = 0;
        if (sum > 4194303) sum = 4194303;
        result |= static_cast<uint32_t>(sum >> 14) << shift;
    }
    return result;
}

// Table kernel over `taps` pixels with the coefficients of a packed entry.
uint32_t TableSample(const uint32_t* const* pixels, const int16_t* entry, int32_t taps) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t sum = 8192;
        for (int32_t j = 0; j < taps; ++j)
            sum += PackedCoefficient(entry, j) * static_cast<int32_t>(Channel(*pixels[j], shift));
        result |= ClampByte(sum >> 14) << shift;
    }
    return result;
}

// Only the fixed cubic modes get PlanAxis's six-span edge split; the vertical plan never asks for
// it.
bool IsFourTap(int32_t mode) { return mode == kBicubic || mode == kBicubic060; }

}  // namespace

// Maps output pixel k of a d-wide destination to source position (k + 0.5) × s/d − 0.5 + offset,
// in 32.32. Example: d = 2, s = 4 and offset 0 give scale 2, start 0.5 and step 2, so the outputs
// sit at 0.5 and 2.5. Each span count comes from below().
bool PlanAxis(double d, double s, int32_t w, int32_t l, int32_t taps, bool fourTap, double offset, AxisPlan& plan) {
    if (!std::isfinite(d) || !std::isfinite(s) || !std::isfinite(offset) || !(d > 0.0) || !(s > 0.0)) return false;
    if (l < 1 || l > kMaxSourcePixels || taps < 1 || taps > kMaxSourcePixels / 2) return false;
    const double scale = s / d;
    // Rounds d half down: d = 100.4 covers 100 outputs and d = 100.6 covers 101, never more than
    // the bitmap's w.
    const double covered = std::ceil(d - 0.5);
    const int32_t count = covered > static_cast<double>(w) ? w : static_cast<int32_t>(covered);
    if (count < 1) return false;
    const double stepValue = scale * kTwoTo32;
    const double startValue = (0.5 * scale + offset - 0.5) * kTwoTo32;
    if (!(stepValue * count < kPositionLimit) || !(std::fabs(startValue) < kPositionLimit)) return false;
    const int64_t step = static_cast<int64_t>(stepValue);
    const int64_t start = static_cast<int64_t>(startValue);
    if (step < 1) return false;

    plan = AxisPlan{};
    plan.step = step;
    plan.first = 0;
    plan.count = count;
    // Number of output pixels whose position lies below source position x.
    auto below = [&](int64_t x) { return CeilDivClamp(x * int64_t{4294967296} - start, step, count); };

    if (fourTap) {
        // Cubic taps of position p are floor(p) − 1 … floor(p) + 2. The spans by p are:
        // outsideBefore p < −1, twoBefore −1 ≤ p < 0, partialBefore 0 ≤ p < 1, inside 1 ≤ p < l −
        // 2, partialAfter l − 2 ≤ p < l − 1, twoAfter l − 1 ≤ p < l, and outsideAfter p ≥ l.
        plan.outsideBefore = below(-1);
        plan.twoBefore = below(0) - below(-1);
        plan.partialBefore = below(1) - below(0);
        plan.partialAfter = below(l - 1) - below(l - 2);
        plan.twoAfter = below(l) - below(l - 1);
        plan.outsideAfter = count - below(l);
        plan.inside = count - plan.outsideBefore - plan.twoBefore - plan.partialBefore - plan.partialAfter -
                      plan.twoAfter - plan.outsideAfter;
        // The source is too short to leave any inside positions, so every output between the two
        // outside spans uses four clamped taps.
        if (plan.inside < 0) {
            plan.bothSides = count - plan.outsideAfter - plan.outsideBefore;
            plan.twoBefore = plan.partialBefore = plan.inside = plan.partialAfter = plan.twoAfter = 0;
        }
    } else if (taps == 1) {
        // For nearest, positions below 0, or at l − 1 and beyond, read the edge pixel directly.
        plan.outsideBefore = below(0);
        plan.outsideAfter = count - below(l - 1);
        plan.inside = count - plan.outsideBefore - plan.outsideAfter;
    } else {
        // Taps are floor(p) − h + 1 … floor(p) + h. Below a, all taps are at or before pixel 0;
        // below b, some still are. From c some lie past the last pixel, and from e all do. For
        // bilinear (h = 1), a = b and c = e, so both partial spans are empty.
        const int64_t h = taps / 2;
        const int32_t a = below(1 - h);
        const int32_t b = below(h - 1);
        const int32_t c = below(l - h);
        const int32_t e = below(l + h - 2);
        plan.outsideBefore = a;
        plan.outsideAfter = count - e;
        // c < b when no position has all its taps inside; then all middle outputs go to bothSides.
        if (c < b) {
            plan.bothSides = e - a;
        } else {
            plan.partialBefore = b - a;
            plan.inside = c - b;
            plan.partialAfter = e - c;
        }
    }
    // This is the position of the first output after outsideBefore, where the passes start
    // walking.
    plan.position = start + plan.outsideBefore * step;
    return true;
}

// When the chosen entry has no kernels, every pass below falls back to its scalar loop.
FrameScaler::FrameScaler() { UseCpuLevel(platform::ActiveCpuLevel()); }

FrameScaler::~FrameScaler() { Release(); }

void FrameScaler::UseCpuLevel(platform::CpuLevel level) {
    const platform::KernelEntry<const PassKernels*>& choice = PassKernelsFor(level);
    kernels_ = choice.kernels;
    cpuLevel_ = choice.level;
}

// Clears ready_, so ProcessRows returns false until a Setup call finishes its allocations.
void FrameScaler::Release() {
    horizontalTable_.reset();
    verticalTable_.reset();
    detail::FreeBytes(rowBufferBlock_);
    detail::FreeBytes(rowPointers_);
    detail::FreeBytes(programBlock_);
    rowBufferBlock_ = nullptr;
    rowPointers_ = nullptr;
    programBlock_ = nullptr;
    rowBuffer_ = nullptr;
    programFirst_ = nullptr;
    programWeights_ = nullptr;
    ready_ = false;
}

bool FrameScaler::SetupAxis(int32_t requested, double destination, double source, CoefficientTable& table,
                            int32_t& taps, int32_t& mode) {
    const bool shrinks = source > destination;
    mode = requested;
    switch (requested) {
    case kNearest: taps = 1; return true;
    case kBilinear: taps = 2; return true;
    case kBicubic: CubicTable075(); taps = 4; return true;
    case kPreciseBilinear:
        if (shrinks) {
            table = BuildPreciseBilinearTable(destination, source, taps);
            return table != nullptr;
        }
        mode = kBilinear;
        taps = 2;
        return true;
    case kPreciseBicubic075:
    case kPreciseBicubic060:
    case kPreciseBicubic100:
        if (shrinks) {
            const double a = requested == kPreciseBicubic075 ? -0.75 : requested == kPreciseBicubic060 ? -0.60 : -1.00;
            table = BuildPreciseBicubicTable(destination, source, a, taps);
            return table != nullptr;
        }
        // An enlarged axis takes the A = -0.60 shared table whatever A was asked for.
        mode = kBicubic060;
        CubicTable060();
        taps = 4;
        return true;
    case kBicubic060: CubicTable060(); taps = 4; return true;
    case kLanczos3:
        table = BuildLanczos3Table(destination, source, taps);
        return table != nullptr;
    default: return false;
    }
}

void FrameScaler::Setup(int32_t horizontalMode, int32_t verticalMode, double destinationWidth,
                        double destinationHeight, double sourceWidth, double sourceHeight) {
    Release();
    destinationWidth_ = destinationWidth;
    destinationHeight_ = destinationHeight;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    // 1/512 is half of the 1/256 phase step, so the 8-bit phase taken from a position rounds
    // instead of truncating.
    horizontalBias_ = 1.0 / 512;
    verticalBias_ = 1.0 / 512;
    ringRows_ = 0;
    rowWidth_ = 0;
    horizontalTaps_ = verticalTaps_ = 0;
    horizontalMode_ = horizontalMode;
    verticalMode_ = verticalMode;

    auto extentOk = [](double e) { return std::isfinite(e) && e > 0.0 && e < kMaxExtent; };
    if (!extentOk(destinationWidth) || !extentOk(destinationHeight) || !extentOk(sourceWidth) ||
        !extentOk(sourceHeight))
        return;
    bool ok = SetupAxis(horizontalMode, destinationWidth, sourceWidth, horizontalTable_, horizontalTaps_,
                        horizontalMode_);
    // Nearest adds half a pixel so that floor(position) picks the source pixel nearest each output
    // centre.
    if (horizontalMode_ == kNearest) horizontalBias_ = 0.5;
    ok = SetupAxis(verticalMode, destinationHeight, sourceHeight, verticalTable_, verticalTaps_, verticalMode_) && ok;
    switch (verticalMode_) {
    case kNearest:
        verticalBias_ = 0.5;
        // Ring 0 sends both-nearest and both-bilinear scaling to the combined row functions; a
        // nearest vertical axis after any other horizontal mode keeps one filtered row.
        ringRows_ = horizontalMode_ == kNearest ? 0 : 1;
        break;
    case kBilinear:
        // The combined bilinear path takes a 4-bit vertical weight, so its bias is half of 1/16.
        if (horizontalMode_ == kBilinear) verticalBias_ = 1.0 / 32;
        else ringRows_ = 2;
        break;
    case kBicubic:
    case kBicubic060: ringRows_ = 4; break;
    default: ringRows_ = verticalTaps_; break;
    }
    if (!ok) return;

    const int32_t columns = static_cast<int32_t>(std::ceil(destinationWidth));
    if (ringRows_ > 0) {
        // Rounded up to even, so 5 columns give 6; the 8 extra bytes leave room to align
        // rowBuffer_ to 8 bytes.
        rowWidth_ = (columns + 1) & ~1;
        rowBufferBlock_ = detail::AllocateBytes(static_cast<uint64_t>(ringRows_) * rowWidth_ * 4 + 8);
        // Each ring row gets two pointers: slots s and s + ring point at the same buffer, so a
        // window of ring consecutive pointers starting at any slot never wraps.
        rowPointers_ = static_cast<uint32_t**>(detail::AllocateBytes(2 * static_cast<uint64_t>(ringRows_) * sizeof(uint32_t*)));
        if (rowBufferBlock_ == nullptr || rowPointers_ == nullptr) return;
        rowBuffer_ = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(rowBufferBlock_) + 7) & ~uintptr_t{7});
    }
    // Program of the fast passes: first source column and expanded weights per column.
    const uint64_t programColumns = static_cast<uint64_t>(columns) + 2;
    const uint64_t pairs = horizontalTaps_ > 2 ? horizontalTaps_ / 2 : 1;
    const uint64_t firstBytes = (programColumns * 4 + 63) & ~uint64_t{63};
    // The first source columns for columns + 2 outputs come first, padded to 64 bytes. Then come
    // 32 bytes per tap pair for each two columns, as BuildHorizontalProgram indexes them. The
    // extra 64 bytes let base round up to a 64-byte boundary.
    programBlock_ = detail::AllocateBytes(firstBytes + (programColumns + 1) / 2 * pairs * 32 + 64);
    if (programBlock_ == nullptr) return;
    const uintptr_t base = (reinterpret_cast<uintptr_t>(programBlock_) + 63) & ~uintptr_t{63};
    programFirst_ = reinterpret_cast<int32_t*>(base);
    programWeights_ = reinterpret_cast<int32_t*>(base + firstBytes);
    ready_ = true;
}

const int16_t* FrameScaler::HorizontalEntries() const {
    // Fixed cubic modes read the shared tables; the others read the per-axis table from Setup,
    // whose pointer is null for nearest and bilinear.
    if (horizontalMode_ == kBicubic) return CubicTable075().packed[0];
    if (horizontalMode_ == kBicubic060) return CubicTable060().packed[0];
    return reinterpret_cast<const int16_t*>(horizontalTable_.get());
}

const int16_t* FrameScaler::VerticalEntries() const {
    if (verticalMode_ == kBicubic) return CubicTable075().packed[0];
    if (verticalMode_ == kBicubic060) return CubicTable060().packed[0];
    return reinterpret_cast<const int16_t*>(verticalTable_.get());
}

// The inside span of the horizontal pass as a program for the row kernels: the
// first source column and the expanded coefficient words of every output column,
// and the run [programBegin_, programEnd_) whose taps all lie inside the row
// (the 16.16 walk may put a few columns at the ends of the span outside it).
void FrameScaler::BuildHorizontalProgram(int32_t sourceWidth) {
    const AxisPlan& h = horizontalPlan_;
    const int32_t insideBegin = h.outsideBefore + h.twoBefore + h.partialBefore;
    const int32_t insideEnd = insideBegin + h.inside;
    // An empty run means HorizontalPass computes every inside column itself.
    programBegin_ = programEnd_ = insideEnd;
    if (h.inside == 0) return;
    int32_t taps = horizontalMode_ == kNearest ? 1 : horizontalTaps_;
    const int32_t pairs = taps / 2;
    const int16_t* entries = HorizontalEntries();
    const bool wide = horizontalMode_ == kNearest || horizontalMode_ == kBilinear;
    // Nearest and bilinear keep the 32.32 walk. The others drop 16 fraction bits to the 16.16 walk
    // HorizontalPass uses, so both yield the same first columns.
    const int64_t step = wide ? h.step : h.step >> 16;
    // Positions count from the first column after outsideBefore.
    const int32_t lead = h.twoBefore + h.partialBefore;
    const int64_t start = (wide ? h.position : h.position >> 16) + lead * step;
    const int fractionBits = wide ? 32 : 16;

    auto firstOf = [&](int32_t k) {
        const int64_t p = start + k * step;
        // The first tap is floor(p) − (taps/2 − 1), so taps 4 and p = 5.3 give 4; nearest reads
        // floor(p).
        return (p >> fractionBits) - (taps > 1 ? taps / 2 - 1 : 0);
    };
    auto clean = [&](int64_t first) { return first >= 0 && first + taps - 1 <= sourceWidth - 1; };
    int32_t begin = 0;
    while (begin < h.inside && !clean(firstOf(begin))) ++begin;
    int32_t end = h.inside;
    while (end > begin && !clean(firstOf(end - 1))) --end;
    if (begin == end) return;
    programBegin_ = insideBegin + begin;
    programEnd_ = insideBegin + end;
    const bool combinedBilinear = horizontalMode_ == kBilinear && verticalMode_ == kBilinear;
    for (int32_t k = begin; k < end; ++k) {
        const int32_t i = k - begin;
        const int64_t p = start + k * step;
        programFirst_[i] = static_cast<int32_t>(firstOf(k));
        if (horizontalMode_ == kNearest) continue;
        if (combinedBilinear) {
            // Words 16 − h four times, then h four times.
            const uint32_t u = static_cast<uint32_t>((p >> 28) & 15);
            for (int lane = 0; lane < 2; ++lane) programWeights_[4 * i + lane] = static_cast<int32_t>((16 - u) * 0x10001u);
            for (int lane = 2; lane < 4; ++lane) programWeights_[4 * i + lane] = static_cast<int32_t>(u * 0x10001u);
            continue;
        }
        // Columns go in pairs within a block of pairs × 8 words per column pair. For tap pair m,
        // the even column fills 4 lanes at m × 8 and the odd column the next 4.
        int32_t* out = programWeights_ + (static_cast<ptrdiff_t>(i / 2) * pairs * 2 + (i & 1)) * 4;
        if (horizontalMode_ == kBilinear) {
            const uint32_t u = static_cast<uint32_t>((p >> 24) & 255);
            // The low half holds 256 − u and the high half u, so u = 64 gives 192 and 64.
            const int32_t word = static_cast<int32_t>((256 - u) | u << 16);
            for (int lane = 0; lane < 4; ++lane) out[lane] = word;
            continue;
        }
        // The top 8 fraction bits of the 16.16 position choose one of 256 phase entries, each 2 ×
        // taps 16-bit words long. Every other 32-bit word of the entry is copied into four lanes.
        const int32_t phase = static_cast<int32_t>((p >> 8) & 255);
        const int32_t* entry = reinterpret_cast<const int32_t*>(entries) + static_cast<ptrdiff_t>(taps) * phase;
        for (int32_t m = 0; m < pairs; ++m) {
            for (int lane = 0; lane < 4; ++lane) out[m * 8 + lane] = entry[2 * m];
        }
    }
}

// Fills out[0 … count) from one source row, span by span in the plan's order, with x counting
// outputs. The outsideAfter columns are written last from the row's final pixel.
void FrameScaler::HorizontalPass(const uint32_t* row, uint32_t* out, int32_t sourceWidth) const {
    const AxisPlan& h = horizontalPlan_;
    const int32_t last = sourceWidth - 1;
    // Every read is limited to the row: the 16.16 walk of the table and cubic
    // modes can fall a little behind the 32.32 plan.
    auto at = [&](int64_t index) { return &row[index < 0 ? 0 : index > last ? last : index]; };
    int32_t x = 0;
    for (; x < h.outsideBefore; ++x) out[x] = row[0];
    const int32_t insideBegin = h.outsideBefore + h.twoBefore + h.partialBefore;
    const int32_t insideEnd = insideBegin + h.inside;
    // Columns [begin, end) of the inside span go to the row kernels when present.
    // (The combined bilinear pass keeps other weights in the program; its edge rows
    // are computed column by column.)
    const bool useRun = kernels_ != nullptr && !(horizontalMode_ == kBilinear && verticalMode_ == kBilinear);
    const int32_t runBegin = useRun ? programBegin_ : insideEnd;
    const int32_t runEnd = useRun ? programEnd_ : insideEnd;

    switch (horizontalMode_) {
    case kNearest: {
        if (kernels_ != nullptr) {
            for (int32_t k = 0; k < h.inside; ++k, ++x) out[x] = row[programFirst_[k]];
            break;
        }
        int64_t p = h.position;
        for (int32_t k = 0; k < h.inside; ++k, p += h.step, ++x) out[x] = row[p >> 32];
        break;
    }
    case kBilinear: {
        int64_t p = h.position;
        for (int32_t k = 0; k < h.inside; ++k, p += h.step, ++x) {
            // The run goes to the kernel whole. Then p, k and x advance by run length − 1 so the
            // loop's own increment lands on the column after it; a 10-column run adds 9.
            if (x == runBegin && runEnd > runBegin) {
                kernels_->horizontalRun(row, out + x, runEnd - runBegin, programFirst_, programWeights_, 1, 0, 8);
                p += static_cast<int64_t>(runEnd - runBegin - 1) * h.step;
                k += runEnd - runBegin - 1;
                x = runEnd - 1;
                continue;
            }
            const int64_t n = p >> 32;
            // Inside spans end before p reaches l − 1, so row[n + 1] stays within the row.
            out[x] = Lerp256(row[n], row[n + 1], static_cast<uint32_t>((p >> 24) & 255));
        }
        break;
    }
    case kBicubic:
    case kBicubic060: {
        const CubicTable& table = horizontalMode_ == kBicubic ? CubicTable075() : CubicTable060();
        const int64_t step = h.step >> 16;
        int64_t p = h.position >> 16;
        auto phase = [](int64_t q) { return static_cast<int32_t>((q >> 8) & 255); };
        // A bothSides plan has every other edge span empty, so after it only the outsideAfter fill
        // remains.
        if (h.bothSides > 0) {
            for (int32_t k = 0; k < h.bothSides; ++k, p += step, ++x) {
                const int64_t n = p >> 16;
                const uint32_t pixels[4] = {*at(n - 1), *at(n), *at(n + 1), *at(n + 2)};
                out[x] = EdgeCubic(pixels, table.plain[phase(p)], 4);
            }
            break;
        }
        {
            const uint32_t pixels[2] = {*at(0), *at(1)};
            for (int32_t k = 0; k < h.twoBefore; ++k, p += step, ++x) {
                const int32_t* c = table.plain[phase(p)];
                // At floor(p) = −1 the first three taps all clamp to pixel 0, so their weights
                // add.
                const int32_t weights[2] = {c[0] + c[1] + c[2], c[3]};
                out[x] = EdgeCubic(pixels, weights, 2);
            }
        }
        {
            const uint32_t pixels[3] = {*at(0), *at(1), *at(2)};
            for (int32_t k = 0; k < h.partialBefore; ++k, p += step, ++x) {
                const int32_t* c = table.plain[phase(p)];
                const int32_t weights[3] = {c[0] + c[1], c[2], c[3]};
                out[x] = EdgeCubic(pixels, weights, 3);
            }
        }
        for (int32_t k = 0; k < h.inside; ++k, p += step, ++x) {
            if (x == runBegin && runEnd > runBegin) {
                kernels_->horizontalRun(row, out + x, runEnd - runBegin, programFirst_, programWeights_, 2, 8192, 14);
                p += static_cast<int64_t>(runEnd - runBegin - 1) * step;
                k += runEnd - runBegin - 1;
                x = runEnd - 1;
                continue;
            }
            const int64_t n = p >> 16;
            const uint32_t* pixels[4] = {at(n - 1), at(n), at(n + 1), at(n + 2)};
            out[x] = TableSample(pixels, table.packed[phase(p)], 4);
        }
        for (int32_t k = 0; k < h.partialAfter; ++k, p += step, ++x) {
            const int64_t n = p >> 16;
            // Tap n + 2 is pixel l, which is past the row, so pixel n + 1 is read twice.
            const uint32_t pixels[4] = {*at(n - 1), *at(n), *at(n + 1), *at(n + 1)};
            out[x] = EdgeCubic(pixels, table.plain[phase(p)], 4);
        }
        for (int32_t k = 0; k < h.twoAfter; ++k, p += step, ++x) {
            const int64_t n = p >> 16;
            const uint32_t pixels[4] = {*at(n - 1), *at(n), *at(n), *at(n)};
            out[x] = EdgeCubic(pixels, table.plain[phase(p)], 4);
        }
        break;
    }
    default: {
        const int32_t taps = horizontalTaps_;
        const int16_t* entries = HorizontalEntries();
        const int64_t step = h.step >> 16;
        int64_t p = h.position >> 16;
        // Table modes have no separate two-pixel spans; at() clamps the taps of the partial
        // columns.
        const int32_t total = h.bothSides > 0 ? h.bothSides : h.partialBefore + h.inside + h.partialAfter;
        for (int32_t k = 0; k < total; ++k, p += step, ++x) {
            if (x == runBegin && runEnd > runBegin && h.bothSides == 0) {
                kernels_->horizontalRun(row, out + x, runEnd - runBegin, programFirst_, programWeights_, taps / 2,
                                        8192, 14);
                p += static_cast<int64_t>(runEnd - runBegin - 1) * step;
                k += runEnd - runBegin - 1;
                x = runEnd - 1;
                continue;
            }
            const int64_t first = (p >> 16) - taps / 2 + 1;
            // Each phase entry holds 2 × taps 16-bit words; the phase is bits 8–15 of the 16.16
            // position.
            const int16_t* entry = entries + static_cast<ptrdiff_t>(2 * taps) * ((p >> 8) & 255);
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int32_t sum = 8192;
                for (int32_t j = 0; j < taps; ++j)
                    sum += PackedCoefficient(entry, j) * static_cast<int32_t>(Channel(*at(first + j), shift));
                result |= ClampByte(sum >> 14) << shift;
            }
            out[x] = result;
        }
        break;
    }
    }
    for (x = h.count - h.outsideAfter; x < h.count; ++x) out[x] = row[last];
}

// window points at ring consecutive rows starting at the first tap's row, and the phase is the top
// 8 fraction bits of the 32.32 position. Nearest copies the one row, bilinear blends window[0] and
// window[1], and table modes use one phase entry for the whole row.
void FrameScaler::VerticalFilter(const uint32_t* const* window, uint32_t* out, int64_t position) const {
    const int32_t count = horizontalPlan_.count;
    const int32_t phase = static_cast<int32_t>((position >> 24) & 255);
    switch (verticalMode_) {
    case kNearest:
        std::memcpy(out, window[0], static_cast<size_t>(count) * 4);
        return;
    case kBilinear:
        if (kernels_ != nullptr) {
            kernels_->verticalBilinear(window[0], window[1], out, count, phase);
            return;
        }
        for (int32_t x = 0; x < count; ++x) out[x] = Lerp256(window[0][x], window[1][x], static_cast<uint32_t>(phase));
        return;
    default: {
        const int32_t taps = verticalTaps_;
        const int16_t* entry = VerticalEntries() + static_cast<ptrdiff_t>(2 * taps) * phase;
        if (kernels_ != nullptr) {
            kernels_->verticalTable(window, out, count, reinterpret_cast<const int32_t*>(entry), taps);
            return;
        }
        for (int32_t x = 0; x < count; ++x) {
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int32_t sum = 8192;
                for (int32_t j = 0; j < taps; ++j)
                    sum += PackedCoefficient(entry, j) * static_cast<int32_t>(Channel(window[j][x], shift));
                result |= ClampByte(sum >> 14) << shift;
            }
            out[x] = result;
        }
        return;
    }
    }
}

namespace {

// Bitmaps are stored bottom-up: row y sits height − 1 − y pitches from data, so height 10 puts row
// 0 at offset 9 × pitch.
const uint32_t* RowOf(const plugin_api::FrameBitmap& bitmap, int64_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(bitmap.data) +
                                             static_cast<ptrdiff_t>(bitmap.height - 1 - y) * bitmap.pitch);
}

uint32_t* MutableRowOf(const plugin_api::FrameBitmap& bitmap, int64_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bitmap.data) +
                                       static_cast<ptrdiff_t>(bitmap.height - 1 - y) * bitmap.pitch);
}

// Per byte (a × (16 − v) + b × v) >> 4.
uint32_t Lerp16(uint32_t a, uint32_t b, uint32_t v) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((Channel(a, shift) * (16 - v) + Channel(b, shift) * v) >> 4) << shift;
    return result;
}

}  // namespace

// With both axes nearest, destination row k reads source row floor(position). With kernels, a row
// mapping to the same source row as the previous one copies that destination row. previousRow
// starts at −1, so a band's first row is always built.
void FrameScaler::CombinedNearestRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                                      int32_t firstRow, int32_t kBegin, int32_t kEnd) const {
    const AxisPlan& h = horizontalPlan_;
    const AxisPlan& v = verticalPlan_;
    const int32_t last = source.width - 1;
    int64_t position = v.position + static_cast<int64_t>(kBegin) * v.step;
    int64_t previousRow = -1;
    for (int32_t k = kBegin; k < kEnd; ++k, position += v.step) {
        const int64_t sourceRow = position >> 32;
        uint32_t* out = MutableRowOf(destination, firstRow + k);
        if (kernels_ != nullptr && sourceRow == previousRow) {
            std::memcpy(out, MutableRowOf(destination, firstRow + k - 1), static_cast<size_t>(h.count) * 4);
            continue;
        }
        previousRow = sourceRow;
        const uint32_t* row = RowOf(source, sourceRow);
        int32_t x = 0;
        for (; x < h.outsideBefore; ++x) out[x] = row[0];
        if (kernels_ != nullptr) {
            for (int32_t i = 0; i < h.inside; ++i, ++x) out[x] = row[programFirst_[i]];
        } else {
            int64_t p = h.position;
            for (int32_t i = 0; i < h.inside; ++i, ++x, p += h.step) out[x] = row[p >> 32];
        }
        for (; x < h.count; ++x) out[x] = row[last];
    }
}

// With both axes bilinear, 4-bit weights apply in each direction, blending source rows n and n +
// 1. The vertical inside span ends before n + 1 leaves the source.
void FrameScaler::CombinedBilinearRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                                       int32_t firstRow, int32_t kBegin, int32_t kEnd) const {
    const AxisPlan& h = horizontalPlan_;
    const AxisPlan& v = verticalPlan_;
    const int32_t last = source.width - 1;
    int64_t position = v.position + static_cast<int64_t>(kBegin) * v.step;
    for (int32_t k = kBegin; k < kEnd; ++k, position += v.step) {
        const uint32_t weight = static_cast<uint32_t>((position >> 28) & 15);
        const uint32_t* a = RowOf(source, position >> 32);
        const uint32_t* b = RowOf(source, (position >> 32) + 1);
        uint32_t* out = MutableRowOf(destination, firstRow + k);
        int32_t x = 0;
        // Outside columns blend only vertically, between the two rows' edge pixels.
        const uint32_t before = Lerp16(a[0], b[0], weight);
        for (; x < h.outsideBefore; ++x) out[x] = before;
        if (kernels_ != nullptr && h.inside > 0) {
            kernels_->combinedBilinear(a, b, out + x, h.inside, programFirst_, programWeights_, static_cast<int32_t>(weight));
            x += h.inside;
        } else {
            int64_t p = h.position;
            for (int32_t i = 0; i < h.inside; ++i, ++x, p += h.step) {
                const int64_t n = p >> 32;
                const uint32_t u = static_cast<uint32_t>((p >> 28) & 15);
                uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t top = Channel(a[n], shift) * (16 - u) + Channel(a[n + 1], shift) * u;
                    const uint32_t bottom = Channel(b[n], shift) * (16 - u) + Channel(b[n + 1], shift) * u;
                    // Top and bottom are each at most 255 × 16, and the second × 16 makes 256
                    // units, so >> 8 returns a byte. For example, all 255 gives (4080 × 16) >> 8 =
                    // 255.
                    result |= ((top * (16 - weight) + bottom * weight) >> 8) << shift;
                }
                out[x] = result;
            }
        }
        const uint32_t after = Lerp16(a[last], b[last], weight);
        for (; x < h.count; ++x) out[x] = after;
    }
}

bool FrameScaler::Process(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                          double sourceOffsetX, double sourceOffsetY) {
    return ProcessRows(destination, source, sourceOffsetX, sourceOffsetY, 0, destination.height);
}

// Fills destination rows [firstRow, endRow), clipped to the planned rows. Each call replans both
// axes from the bitmaps' sizes and the offsets plus biases, stores the plans and rebuilds the
// program in the object. It then fills top edge rows, filtered rows and bottom edge rows in that
// order.
bool FrameScaler::ProcessRows(const plugin_api::FrameBitmap& destination, const plugin_api::FrameBitmap& source,
                              double sourceOffsetX, double sourceOffsetY, int32_t firstRow, int32_t endRow) {
    if (!ready_) return false;
    if (destination.depth != source.depth || destination.depth != 32) return false;
    if (destination.data == nullptr || source.data == nullptr) return false;
    AxisPlan h;
    AxisPlan v;
    if (!PlanAxis(destinationWidth_, sourceWidth_, destination.width, source.width, horizontalTaps_,
                  IsFourTap(horizontalMode_), sourceOffsetX + horizontalBias_, h))
        return false;
    // The vertical plan uses the generic split even for cubic modes; the ring's repeated edge rows
    // serve the taps that lie outside the source.
    if (!PlanAxis(destinationHeight_, sourceHeight_, destination.height, source.height, verticalTaps_, false,
                  sourceOffsetY + verticalBias_, v))
        return false;
    horizontalPlan_ = h;
    verticalPlan_ = v;
    const int32_t sourceWidth = source.width;
    const int32_t sourceHeight = source.height;
    const size_t rowBytes = static_cast<size_t>(h.count) * 4;
    if (kernels_ != nullptr) {
        BuildHorizontalProgram(sourceWidth);
    }

    // Rows [0, middleBegin) repeat the first source row, [middleBegin, middleEnd) are
    // filtered, [middleEnd, rowsEnd) repeat the last source row.
    const int32_t ring = ringRows_;
    const int32_t middleBegin = v.outsideBefore;
    // With ring 0 only the inside rows are filtered; otherwise the partial and bothSides rows
    // count as well.
    const int32_t middle = ring == 0 ? v.inside : v.partialBefore + v.inside + v.partialAfter + v.bothSides;
    const int32_t middleEnd = middleBegin + middle;
    const int32_t rowsEnd = middleEnd + v.outsideAfter;
    const int32_t begin = std::max(firstRow, 0), end = std::min(endRow, rowsEnd);
    if (begin >= end) return true;
    // These are the band bounds as indexes into the filtered rows. For example, middleBegin 3 and
    // band [0, 5) give kBegin 0 and kEnd 2.
    const int32_t kBegin = std::clamp(begin - middleBegin, 0, middle);
    const int32_t kEnd = std::clamp(end - middleBegin, 0, middle);

    // Rows that repeat one source row: the first of them gets the horizontal pass,
    // the others copy it.
    auto repeatRow = [&](const uint32_t* sourceRow, int32_t from, int32_t to) {
        if (from >= to) return;
        uint32_t* first = MutableRowOf(destination, from);
        HorizontalPass(sourceRow, first, sourceWidth);
        for (int32_t y = from + 1; y < to; ++y) std::memcpy(MutableRowOf(destination, y), first, rowBytes);
    };
    const int32_t topEnd = std::min(end, middleBegin);

    if (ring == 0) {
        repeatRow(RowOf(source, 0), begin, topEnd);
        if (kBegin < kEnd) {
            if (verticalMode_ == kNearest) CombinedNearestRows(destination, source, middleBegin, kBegin, kEnd);
            else CombinedBilinearRows(destination, source, middleBegin, kBegin, kEnd);
        }
    } else if (begin < topEnd || kBegin < kEnd) {
        // The ring holds the horizontal passes of source rows lastLoaded − ring + 1 …
        // lastLoaded; rows above the source show row 0, rows below it the last row. A
        // band that starts inside the picture loads the whole window of its first row,
        // which holds the same rows the rows before it would have left there.
        int64_t position = v.position + static_cast<int64_t>(kBegin) * v.step;
        const bool edgeBefore = v.outsideBefore > 0 || v.partialBefore > 0 || v.bothSides > 0;
        // This is the highest source row the first filtered row's window reads, floor(position) +
        // ring/2.
        const int64_t firstNeed = (position >> 32) + ring / 2;
        // A band starting below the top marks rows up to firstNeed − ring as loaded, so the loop
        // loads exactly the ring rows of its first window.
        int64_t lastLoaded = kBegin == 0 ? -1 : firstNeed - ring;
        // When the window can reach above row 0, row 0's pass goes into the first buffer and every
        // pointer is aimed at it, so negative rows read row 0. The top edge rows then copy it.
        if (kBegin == 0 ? edgeBefore : firstNeed - ring + 1 < 0) {
            HorizontalPass(RowOf(source, 0), rowBuffer_, sourceWidth);
            for (int32_t i = 0; i < 2 * ring; ++i) rowPointers_[i] = rowBuffer_;
            lastLoaded = 0;
        }
        for (int32_t y = begin; y < topEnd; ++y) std::memcpy(MutableRowOf(destination, y), rowBuffer_, rowBytes);
        for (int32_t k = kBegin; k < kEnd; ++k, position += v.step) {
            const int64_t need = (position >> 32) + ring / 2;
            if (lastLoaded < need) {
                // Skips rows the window has already moved past, as when a downscale stride exceeds
                // the ring.
                if (lastLoaded < need - ring) lastLoaded = need - ring;
                for (int64_t r = lastLoaded + 1; r <= need; ++r) {
                    // Keeps the slot within 0 … ring − 1 even if r % ring is negative.
                    const int32_t slot = static_cast<int32_t>(((r % ring) + ring) % ring);
                    if (r < sourceHeight) {
                        uint32_t* buffer = rowBuffer_ + static_cast<ptrdiff_t>(slot) * rowWidth_;
                        rowPointers_[slot] = rowPointers_[slot + ring] = buffer;
                        HorizontalPass(RowOf(source, r), buffer, sourceWidth);
                    } else {
                        const int32_t previous = static_cast<int32_t>((((r - 1) % ring) + ring) % ring);
                        rowPointers_[slot] = rowPointers_[slot + ring] = rowPointers_[previous];
                    }
                }
                lastLoaded = need;
            }
            // need + 1 and need − ring + 1 share a slot, so this slot holds the window's first
            // row.
            const int32_t start = static_cast<int32_t>((((need + 1) % ring) + ring) % ring);
            VerticalFilter(rowPointers_ + start, MutableRowOf(destination, middleBegin + k), position);
        }
    }

    // The bottom edge rows get one pass of the last source row, which is copied to the rest.
    repeatRow(RowOf(source, sourceHeight - 1), std::max(begin, middleEnd), end);
    return true;
}

}  // namespace frame_scaler

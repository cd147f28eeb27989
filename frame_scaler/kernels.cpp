/*
 * Supplies the numeric pieces the scaler builds its kernels from: an allocator that tests can make
 * fail on a chosen call, a rounding MulDiv, and a sine computed with only basic arithmetic instead
 * of the library's. It also builds the shared cubic tables for A = −0.75 and −0.60, once on first
 * use, and per-size tables for the precise bilinear, bicubic and Lanczos3 kernels, whose kernel is
 * stretched when the source is wider than the destination. Each table row holds the weights of one
 * phase, scaled so the row sums to about kCoefficientOne.
 */
#include "frame_scaler/kernels.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace frame_scaler {

namespace detail {

namespace {
std::atomic<int> allocationCountdown{0};
}

// A countdown of n makes the n-th following AllocateBytes call return null and later calls
// allocate normally; 0 turns the failure off.
void FailAllocationAfter(int countdown) { allocationCountdown.store(countdown); }

void* AllocateBytes(uint64_t bytes) {
    int countdown = allocationCountdown.load();
    if (countdown > 0) {
        allocationCountdown.store(countdown - 1);
        if (countdown == 1) return nullptr;
    }
    if (bytes == 0 || bytes > static_cast<uint64_t>(SIZE_MAX / 2)) return nullptr;
    return std::malloc(static_cast<size_t>(bytes));
}

void FreeBytes(void* block) { std::free(block); }

}  // namespace detail

// Returns a × b / c rounded half away from zero from a 64-bit product, so nothing overflows
// midway; (5, 3, 2) gives 8 and (−5, 3, 2) gives −8. A zero divisor or a result beyond int32_t
// returns −1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;  // halves away from zero
    if (quotient > 0x7fffffffu) return -1;
    return negative ? -static_cast<int32_t>(quotient) : static_cast<int32_t>(quotient);
}

namespace {

// 1/n! for the Taylor series; folded by the compiler with IEEE rounding, the
// same in both builds.
constexpr double InverseFactorial(int n) {
    double value = 1.0;
    for (int i = 2; i <= n; ++i) value /= i;
    return value;
}

// sin and cos on |r| <= pi/4 + tiny, r = hi + lo, by Taylor series in double.
double SineKernel(double hi, double lo) {
    const double z = hi * hi;
    double p = -InverseFactorial(23);
    // p gathers the odd terms from 1/23! down to 1/3! by Horner's rule in z, signs alternating
    // with −1/3! last, so hi + z·hi·p is the series for sin hi.
    for (int n = 21; n >= 3; n -= 2) p = (n % 4 == 3 ? -InverseFactorial(n) : InverseFactorial(n)) + z * p;
    return hi + (lo * (1.0 - 0.5 * z) + (z * hi) * p);
}

double CosineKernel(double hi, double lo) {
    const double z = hi * hi;
    double q = InverseFactorial(24);
    for (int n = 22; n >= 4; n -= 2) q = (n % 4 == 2 ? -InverseFactorial(n) : InverseFactorial(n)) + z * q;
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    // (1 − w) − half recovers the rounding error of w, and −hi·lo adds the first-order effect of
    // lo, keeping the small pieces apart until the final addition.
    return w + (((1.0 - w) - half) + (z * z * q - hi * lo));
}

double ClearLowBits(double value, int bits) {
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    word &= ~((uint64_t{1} << bits) - 1);
    std::memcpy(&value, &word, sizeof word);
    return value;
}

}  // namespace

double PortableSine(double x) {
    if (std::isnan(x) || std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x < 0) return -PortableSine(-x);
    if (x < 1.0e-8) return x;  // x^3/6 is below half an ulp of x
    // pi/2 = halfPiHigh + halfPiLow to about 107 bits; halfPiHigh split so that
    // k × part1 and k × part2 are exact for k < 2^20.
    constexpr double kHalfPiHigh = 1.5707963267948966;
    constexpr double kHalfPiLow = 6.123233995736766e-17;
    const double part1 = ClearLowBits(kHalfPiHigh, 28);
    const double part2 = kHalfPiHigh - part1;
    // k counts the multiples of pi/2 nearest x, and x − k·pi/2 is formed in three pieces so the
    // reduced argument keeps its low bits. For x = 2.0, k is 1, the reduced value is about 0.4292
    // and case 1 returns its cosine, about 0.9093.
    const double k = std::floor(x * 0.63661977236758138 + 0.5);
    const double a = x - k * part1;
    const double b = k * part2;
    const double sum = a - b;  // two-sum: sum + error == a - b exactly
    const double bVirtual = a - sum;
    const double error = (a - (sum + bVirtual)) + (bVirtual - b);
    const double tail = error - k * kHalfPiLow;
    const double hi = sum + tail;
    const double lo = tail - (hi - sum);
    switch (static_cast<int64_t>(k) & 3) {
    case 0: return SineKernel(hi, lo);
    case 1: return CosineKernel(hi, lo);
    case 2: return -SineKernel(hi, lo);
    default: return -CosineKernel(hi, lo);
    }
}

void BuildCubicWeights(void* table, double a, bool packed) {
    for (int i = 0; i < kPhaseCount; ++i) {
        // t is the fractional position i/256 between the two centre source pixels; the four values
        // are the cubic kernel at distances 1 + t, t, 1 − t and 2 − t.
        const double t = i / 256.0;
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double x = a * t2;
        const double y = a * t3;
        const double values[4] = {
            a * t - 2.0 * x + y,
            (1.0 - (a + 3.0) * t2) + (a + 2.0) * t3,
            ((2.0 * a + 3.0) * t - a) * t - (a + 2.0) * t3,
            x - y,
        };
        int32_t c[4];
        for (int j = 0; j < 4; ++j) c[j] = static_cast<int32_t>(values[j] * 16384.0 + 0.5);
        // Spread the shortfall evenly; truncation leaves the sum within 3 of 16384.
        const int32_t e = (kCoefficientOne - c[0] - c[1] - c[2] - c[3]) / 4;
        for (int32_t& value : c) value += e;
        if (packed) {
            // Packed rows are eight 16-bit words with each adjacent pair of weights written twice;
            // plain rows are four int32_t weights.
            int16_t* entry = static_cast<int16_t*>(table) + 8 * i;
            const int16_t words[8] = {static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]),
                                      static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1]),
                                      static_cast<int16_t>(c[2]), static_cast<int16_t>(c[3]),
                                      static_cast<int16_t>(c[2]), static_cast<int16_t>(c[3])};
            std::memcpy(entry, words, sizeof words);
        } else {
            std::memcpy(static_cast<int32_t*>(table) + 4 * i, c, sizeof c);
        }
    }
}

namespace {

CubicTable table075;
CubicTable table060;
std::once_flag once075;
std::once_flag once060;

void BuildBothHalves(CubicTable& table, double a) {
    BuildCubicWeights(table.plain, a, false);
    BuildCubicWeights(table.packed, a, true);
}

enum class KernelKind { kBilinear, kBicubic, kLanczos3 };

double Sinc(double u) { return std::fabs(u) < 1e-9 ? 1.0 : PortableSine(u) / u; }

CoefficientTable BuildPreciseTable(KernelKind kind, double d, double s, double a, int32_t& taps) {
    // r is the number of phase steps per unit of kernel distance: 256 when enlarging, 256 × s / d
    // when shrinking. For d = 100 and s = 300, r = c = 768, k = 3, and the precise bicubic gets 12
    // taps.
    double r = (256.0 / d) * s;
    if (r < 256.0) r = 256.0;
    const double cDouble = std::ceil(r);
    // Beyond 2^24 phases of stretch no allocation could hold the table.
    const int64_t c = cDouble < 16777216.0 ? static_cast<int64_t>(cDouble) : int64_t{16777216};
    const int64_t k = (c + 255) / 256;
    const int multiple = kind == KernelKind::kBilinear ? 2 : kind == KernelKind::kBicubic ? 4 : 6;
    taps = static_cast<int32_t>(multiple * k);
    if (c >= 16777216) return CoefficientTable();

    CoefficientTable table(static_cast<int32_t*>(detail::AllocateBytes(static_cast<uint64_t>(taps) * 1024)));
    if (!table) return table;

    const double g = s <= d ? 16384.0 : d * 16384.0 / s;
    const double inverse = 1.0 / r;
    constexpr double kPi = 3.141592653589793;
    constexpr double kPiThird = 1.0471975511965979;
    const int32_t half = taps / 2;
    for (int f = 0; f < kPhaseCount; ++f) {
        int32_t* entry = table.get() + static_cast<ptrdiff_t>(taps) * f;
        int32_t sum = 0;
        for (int32_t j = 0; j < taps; ++j) {
            // Tap j sits j + 1 − half source pixels from the phase origin; with 4 taps and f = 64
            // at r = 256 the distances are 1.25, 0.25, 0.75 and 1.75 pixels.
            const int32_t distance = std::abs(256 * (j + 1 - half) - f);
            const double x = distance * inverse;
            int32_t value = 0;
            switch (kind) {
            case KernelKind::kBilinear:
                value = static_cast<int32_t>(std::round((x < 1.0 ? 1.0 - x : 0.0) * g));
                break;
            case KernelKind::kBicubic: {
                const double x2 = x * x;
                const double x3 = x2 * x;
                double w = 0.0;
                if (x < 1.0) w = (a + 2.0) * x3 + (1.0 - (a + 3.0) * x2);
                else if (x < 2.0) w = (a * (8.0 * x - 4.0) - 5.0 * a * x2) + a * x3;
                value = static_cast<int32_t>(w * g + 0.5);
                break;
            }
            case KernelKind::kLanczos3: {
                const double w = x < 3.0 ? Sinc(kPi * x) * Sinc(x * kPiThird) : 0.0;
                value = static_cast<int32_t>(w * g + 0.5);
                break;
            }
            }
            entry[j] = value;
            sum += value;
        }
        // Rescales each tap with MulDiv so the taps of the row sum to about kCoefficientOne.
        for (int32_t j = 0; j < taps; ++j) entry[j] = MulDiv(entry[j], kCoefficientOne, sum);
        for (int32_t j = 0; j < taps; j += 2) {
            // Each adjacent pair of taps is packed low then high into one 32-bit word stored in
            // both slots, so taps must be even, which the multiples 2, 4 and 6 ensure.
            const uint32_t word = static_cast<uint16_t>(entry[j]) | static_cast<uint32_t>(static_cast<uint16_t>(entry[j + 1])) << 16;
            entry[j] = entry[j + 1] = static_cast<int32_t>(word);
        }
    }
    return table;
}

}  // namespace

const CubicTable& CubicTable075() {
    // call_once builds both halves once, even when several threads ask first; later calls return
    // the finished table.
    std::call_once(once075, [] { BuildBothHalves(table075, -0.75); });
    return table075;
}

const CubicTable& CubicTable060() {
    std::call_once(once060, [] { BuildBothHalves(table060, -0.60); });
    return table060;
}

CoefficientTable BuildPreciseBilinearTable(double d, double s, int32_t& taps) {
    return BuildPreciseTable(KernelKind::kBilinear, d, s, 0.0, taps);
}

CoefficientTable BuildPreciseBicubicTable(double d, double s, double a, int32_t& taps) {
    return BuildPreciseTable(KernelKind::kBicubic, d, s, a, taps);
}

CoefficientTable BuildLanczos3Table(double d, double s, int32_t& taps) {
    return BuildPreciseTable(KernelKind::kLanczos3, d, s, 0.0, taps);
}

}  // namespace frame_scaler

// Backward mappings from output pixels to input points. Every floating-point
// expression keeps the written order of operations: the tests for zero depend on
// it, and the same order gives the same bits in the 32-bit and 64-bit builds.
#include "filters/tetrafold/mappings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "filters/tetrafold/tetrafold_settings.h"

namespace tetrafold {
namespace {

// A point or vector in memory coordinates: column x, row r counted from the bottom.
// Corner coordinates are integers below 2^33 in magnitude, so they and their
// differences are exact doubles.
struct Vec {
    double x, r;
};

inline Vec Sub(Vec p, Vec q) { return {p.x - q.x, p.r - q.r}; }
inline double Cross(Vec p, Vec q) { return p.x * q.r - p.r * q.x; }

// Memory rows [begin, end) of the maps: each pixel's entries depend only on its own column
// and row, so the maps are the same bytes however their rows are shared out.
struct Rows {
    int begin, end;
};

struct Corners {
    Vec a, b, c, d;
};

Corners ToMemory(const Quadrilateral& q, int height) {
    // r = H - 1 - y in 64 bits: a script may hand any 32-bit y.
    auto row = [height](int32_t y) { return static_cast<double>(int64_t{height} - 1 - y); };
    return {{static_cast<double>(q.xA), row(q.yA)},
            {static_cast<double>(q.xB), row(q.yB)},
            {static_cast<double>(q.xC), row(q.yC)},
            {static_cast<double>(q.xD), row(q.yD)}};
}

// The three cross products of a quadrilateral that both sides of the mappings use.
struct Shape {
    double k1;  // cross(B - A, C - B): twice the signed area of triangle A B C
    double k2;  // cross(B - A, D - C): zero when AB and DC are parallel
    double k3;  // cross(A - D, C - B): zero when DA and BC are parallel
};

Shape ShapeOf(const Corners& q) {
    return {Cross(Sub(q.b, q.a), Sub(q.c, q.b)), Cross(Sub(q.b, q.a), Sub(q.d, q.c)),
            Cross(Sub(q.a, q.d), Sub(q.c, q.b))};
}

// The bilinear map of the input quadrilateral: D + u (C - D) + v (A - D) + u v (B - A - C + D).
struct BilinearInput {
    double sumX, dcX, adX, dX;  // (xD - xC) + (xB - xA), xD - xC, xA - xD, xD
    double sumR, dcR, adR, dR;

    explicit BilinearInput(const Corners& in)
        : sumX((in.d.x - in.c.x) + (in.b.x - in.a.x)), dcX(in.d.x - in.c.x), adX(in.a.x - in.d.x), dX(in.d.x),
          sumR((in.d.r - in.c.r) + (in.b.r - in.a.r)), dcR(in.d.r - in.c.r), adR(in.a.r - in.d.r), dR(in.d.r) {}

    void Store(double u, double v, int32_t* entryX, int32_t* entryY) const {
        const double x = (((v * u) * sumX - u * dcX) + v * adX) + dX;
        const double r = (((v * u) * sumR - u * dcR) + v * adR) + dR;
        *entryX = EncodeCoordinate(x);
        *entryY = EncodeCoordinate(r);
    }
};

void ComputeProjective(const Corners& in, const Corners& out, int width, Rows rows, int32_t* mapX, int32_t* mapY) {
    const Shape k = ShapeOf(out);
    const Shape m = ShapeOf(in);
    const Vec ad2 = Sub(out.a, out.d);
    const Vec dc2 = Sub(out.d, out.c);
    const Vec cd2 = Sub(out.c, out.d);
    const double nConstant = k.k1 * Cross(ad2, dc2);
    const double uScale = k.k3 + k.k1;
    const double vScale = k.k2 + k.k1;
    // Input side: ((cA * v + cC * u) + cD) / d, per coordinate.
    const double cAx = in.a.x * m.k3 + m.k1 * (in.a.x - in.d.x);
    const double cCx = in.c.x * m.k2 - m.k1 * (in.d.x - in.c.x);
    const double cDx = in.d.x * m.k1;
    const double cAr = in.a.r * m.k3 + m.k1 * (in.a.r - in.d.r);
    const double cCr = in.c.r * m.k2 - m.k1 * (in.d.r - in.c.r);
    const double cDr = in.d.r * m.k1;
    for (int row = rows.begin; row < rows.end; ++row) {
        int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            const Vec p{static_cast<double>(column), static_cast<double>(row)};
            const double n = k.k1 * ((k.k3 * Cross(Sub(out.a, p), dc2) + k.k2 * Cross(Sub(out.c, p), ad2)) + nConstant) +
                             (Cross(Sub(out.c, p), Sub(out.a, p)) * k.k3) * k.k2;
            double u = -99999.0;
            double v = -99999.0;
            if (n != 0.0) {
                const double q = 1.0 / n;
                u = ((Cross(Sub(p, out.d), ad2) * uScale) * q) * k.k1;
                v = ((Cross(cd2, Sub(p, out.d)) * vScale) * q) * k.k1;
            }
            const double d = (m.k3 * v + u * m.k2) + m.k1;
            if (d == 0.0) {
                rowX[column] = kNoInputPoint;
                rowY[column] = kNoInputPoint;
                continue;
            }
            const double s = 1.0 / d;
            rowX[column] = EncodeCoordinate(((cAx * v + cCx * u) + cDx) * s);
            rowY[column] = EncodeCoordinate(((cAr * v + cCr * u) + cDr) * s);
        }
    }
}

void ComputeStrange(const Corners& in, const Corners& out, int width, Rows rows, int32_t* mapX, int32_t* mapY) {
    const Shape k = ShapeOf(out);
    const BilinearInput input(in);
    const Vec ad2 = Sub(out.a, out.d);
    const Vec dc2 = Sub(out.d, out.c);
    const Vec ba2 = Sub(out.b, out.a);
    const Vec cb2 = Sub(out.c, out.b);
    const double uConstant = Cross(ba2, ad2) * k.k1;
    const double vConstant = Cross(cb2, dc2) * (-k.k1);
    for (int row = rows.begin; row < rows.end; ++row) {
        int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            const Vec p{static_cast<double>(column), static_cast<double>(row)};
            const double uNumerator = Cross(Sub(p, out.a), ad2) * k.k1;
            const double uDenominator = Cross(ba2, Sub(out.a, p)) * k.k3 + uConstant;
            const double u = uDenominator != 0.0 ? uNumerator / uDenominator : 0.0;
            const double vNumerator = Cross(Sub(out.c, p), dc2) * (-k.k1);
            const double vDenominator = Cross(cb2, Sub(out.c, p)) * k.k2 + vConstant;
            const double v = vDenominator != 0.0 ? vNumerator / vDenominator : 0.0;
            input.Store(u, v, rowX + column, rowY + column);
        }
    }
}

void ComputeBiquadratic(const Corners& in, const Corners& out, int width, Rows rows, int32_t* mapX, int32_t* mapY) {
    const Shape k = ShapeOf(out);
    const BilinearInput input(in);
    const Vec f{(out.d.x - out.c.x) + (out.b.x - out.a.x), (out.d.r - out.c.r) + (out.b.r - out.a.r)};
    const Vec ad2 = Sub(out.a, out.d);
    const double a = -k.k2;
    const double twoA = a + a;
    const double dcX = out.d.x - out.c.x;
    const double dcR = out.d.r - out.c.r;
    for (int row = rows.begin; row < rows.end; ++row) {
        int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            const Vec p{static_cast<double>(column), static_cast<double>(row)};
            const Vec pd = Sub(p, out.d);
            const double b = ((Cross(pd, f) + k.k3) + k.k2) + k.k1;
            const double c = Cross(pd, ad2);
            double u;
            if (a != 0.0) {
                const double s = std::sqrt(std::fabs(b * b - (c * a) * 4.0));
                u = (s - b) / twoA;
                if (u < 0.0 || u > 1.0) u = ((-b) - s) / twoA;
            } else if (b != 0.0) {
                u = -(c / b);
            } else {
                rowX[column] = kOutsideEntry;  // u undefined
                rowY[column] = kOutsideEntry;
                continue;
            }
            // v from the horizontal component, or from the vertical one where that
            // degenerates (both side edges vertical, as with the default corners).
            double v;
            const double horizontal = f.x * u + ad2.x;
            const double vertical = f.r * u + ad2.r;
            if (horizontal != 0.0) {
                v = (u * dcX - (out.d.x - p.x)) / horizontal;
            } else if (vertical != 0.0) {
                v = (u * dcR - (out.d.r - p.r)) / vertical;
            } else {
                rowX[column] = kOutsideEntry;
                rowY[column] = kOutsideEntry;
                continue;
            }
            input.Store(u, v, rowX + column, rowY + column);
        }
    }
}

void ComputeIdentity(int width, Rows rows, int32_t* mapX, int32_t* mapY) {
    for (int row = rows.begin; row < rows.end; ++row) {
        int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        int32_t* rowY = mapY + static_cast<size_t>(row) * width;
        const int32_t entryY = EncodeCoordinate(row);
        for (int column = 0; column < width; ++column) {
            rowX[column] = EncodeCoordinate(column);
            rowY[column] = entryY;
        }
    }
}

// Edge factor: distance of the pixel from the edge's line, limited to 1, and 1 when
// the pixel's column is beyond the edge's x extent (only columns are tested).
inline double EdgeFactor(double edgeFunction, double length, double column, double xS, double xT) {
    const double low = xS < xT ? xS : xT;
    const double high = xS < xT ? xT : xS;
    if (column < low || column > high || length == 0.0) return 1.0;
    const double f = std::fabs(edgeFunction) / length;
    return f > 1.0 ? 1.0 : f;
}

void ApplyCropping(const Corners& out, int width, Rows rows, int32_t* mapX) {
    const Vec ab = Sub(out.b, out.a), bc = Sub(out.c, out.b), cd = Sub(out.d, out.c), da = Sub(out.a, out.d);
    const double lengthAB = std::sqrt(ab.r * ab.r + ab.x * ab.x);
    const double lengthBC = std::sqrt(bc.r * bc.r + bc.x * bc.x);
    const double lengthCD = std::sqrt(cd.r * cd.r + cd.x * cd.x);
    const double lengthDA = std::sqrt(da.r * da.r + da.x * da.x);
    for (int row = rows.begin; row < rows.end; ++row) {
        int32_t* rowX = mapX + static_cast<size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            const Vec p{static_cast<double>(column), static_cast<double>(row)};
            const double vAB = Cross(Sub(p, out.a), ab);
            const double vBC = Cross(Sub(p, out.b), bc);
            const double vCD = Cross(Sub(p, out.c), cd);
            const double vDA = Cross(Sub(p, out.d), da);
            const bool allBelow = vAB < 0.0 && vBC < 0.0 && vCD < 0.0 && vDA < 0.0;
            const bool allAtOrAbove = vAB >= 0.0 && vBC >= 0.0 && vCD >= 0.0 && vDA >= 0.0;
            if (allBelow || allAtOrAbove) continue;
            const double fAB = EdgeFactor(vAB, lengthAB, p.x, out.a.x, out.b.x);
            const double fBC = EdgeFactor(vBC, lengthBC, p.x, out.b.x, out.c.x);
            const double fCD = EdgeFactor(vCD, lengthCD, p.x, out.c.x, out.d.x);
            const double fDA = EdgeFactor(vDA, lengthDA, p.x, out.d.x, out.a.x);
            const int32_t coverage = static_cast<int32_t>((((fDA * fCD) * fBC) * fAB) * 255.0);
            rowX[column] |= coverage;
        }
    }
}

void* (*g_allocate)(size_t) = nullptr;

// Each map carries its frame size in a 16-byte header in front of the entries, so
// Run can tell maps built for another frame size; the entries stay 16-byte aligned.
constexpr size_t kHeaderEntries = 4;

int32_t* AllocateMap(int width, int height) {
    const uint64_t entries = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0);
    const uint64_t bytes = (entries + kHeaderEntries) * sizeof(int32_t);
    if (entries > (uint64_t{1} << 62) ||
        bytes > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max()) ||
        bytes > static_cast<uint64_t>(std::numeric_limits<size_t>::max()))
        return nullptr;
    void* block = g_allocate != nullptr ? g_allocate(static_cast<size_t>(bytes)) : std::malloc(static_cast<size_t>(bytes));
    if (block == nullptr) return nullptr;
    int32_t* header = static_cast<int32_t*>(block);
    header[0] = width;
    header[1] = height;
    header[2] = 0;
    header[3] = 0;
    return header + kHeaderEntries;
}

void FreeMap(int32_t* map) {
    if (map != nullptr) std::free(map - kHeaderEntries);
}

}  // namespace

int32_t EncodeCoordinate(double v) noexcept {
    const double scaled = v * 256.0 + 0.5;
    // Only coordinates whose rounded 1/256 count fits 24 signed bits can be stored;
    // NaN fails both comparisons and is stored outside too.
    if (!(scaled >= -8388608.0 && scaled < 8388608.0)) return kOutsideEntry;
    const int64_t units = static_cast<int64_t>(scaled);
    return static_cast<int32_t>(static_cast<uint32_t>(units) << 8);
}

void ComputeMaps(const Quadrilateral& input, const Quadrilateral& output, int32_t transform, bool forceCropping,
                 int width, int height, int32_t* mapX, int32_t* mapY, platform::BandPool& pool) noexcept {
    if (width < 1 || height < 1) return;
    const Corners in = ToMemory(input, height);
    const Corners out = ToMemory(output, height);
    // Each band fills its own rows of both maps.
    pool.Run(height, width, [&](const platform::Band& band) {
        const Rows rows{band.begin, band.end};
        switch (transform) {
            case kBiquadratic: ComputeBiquadratic(in, out, width, rows, mapX, mapY); break;
            case kProjective: ComputeProjective(in, out, width, rows, mapX, mapY); break;
            case kStrange: ComputeStrange(in, out, width, rows, mapX, mapY); break;
            default: ComputeIdentity(width, rows, mapX, mapY); break;
        }
        if (forceCropping) ApplyCropping(out, width, rows, mapX);
    });
}

void ComputeMaps(const Quadrilateral& input, const Quadrilateral& output, int32_t transform, bool forceCropping,
                 int width, int height, int32_t* mapX, int32_t* mapY) noexcept {
    ComputeMaps(input, output, transform, forceCropping, width, height, mapX, mapY, platform::CallerThreadPool());
}

bool BuildMaps(TetrafoldSettings& settings, int width, int height, platform::BandPool& pool) noexcept {
    ReleaseMaps(settings);
    int32_t* mapX = AllocateMap(width, height);
    int32_t* mapY = mapX != nullptr ? AllocateMap(width, height) : nullptr;
    if (mapY == nullptr) {
        FreeMap(mapX);
        return false;
    }
    const Quadrilateral input{settings.xA1, settings.yA1, settings.xB1, settings.yB1,
                              settings.xC1, settings.yC1, settings.xD1, settings.yD1};
    const Quadrilateral output{settings.xA2, settings.yA2, settings.xB2, settings.yB2,
                               settings.xC2, settings.yC2, settings.xD2, settings.yD2};
    ComputeMaps(input, output, settings.transform, settings.forceCropping != 0, width, height, mapX, mapY, pool);
    settings.mapX = mapX;
    settings.mapY = mapY;
    return true;
}

bool BuildMaps(TetrafoldSettings& settings, int width, int height) noexcept {
    return BuildMaps(settings, width, height, platform::CallerThreadPool());
}

void ReleaseMaps(TetrafoldSettings& settings) noexcept {
    FreeMap(settings.mapX);
    FreeMap(settings.mapY);
    settings.mapX = nullptr;
    settings.mapY = nullptr;
}

bool MapsBuiltFor(const TetrafoldSettings& settings, int width, int height) noexcept {
    if (settings.mapX == nullptr || settings.mapY == nullptr) return false;
    const int32_t* headerX = settings.mapX - kHeaderEntries;
    const int32_t* headerY = settings.mapY - kHeaderEntries;
    return headerX[0] == width && headerX[1] == height && headerY[0] == width && headerY[1] == height;
}

void SetMapAllocatorForTesting(void* (*allocate)(size_t bytes)) noexcept { g_allocate = allocate; }

}  // namespace tetrafold

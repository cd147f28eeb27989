// Row kernels shared by every instruction set, written against a small vector
// type V (one 16-bit lane per pixel of one plane). Included inside an anonymous
// namespace of each instruction-set file, so every copy has its own flags and
// internal linkage; it uses nothing but V and plain C++.
//
// V provides: Vec, Count, kLanes, Load, Zero, Set1, MakeCount, Add, Sub, Mullo,
// MulHigh (high half of the signed product), AddsSigned, SubsUnsigned,
// ShiftRightHalf (arithmetic by 1), ShiftRightQuarter (logical by 2), ShiftLeft16
// (by 4), Sra (arithmetic by a Count), StorePixels (three planes of words,
// saturated to 0..255, interleaved into Pixels with the top byte kept or zeroed).

/// One neighbour's contribution, accumulated with signed saturation.
template <class V, bool PerChannel>
inline __attribute__((always_inline)) void Accumulate(const int16_t* const* neighbour, int offset,
                                                      const typename V::Vec* centre, typename V::Vec threshold,
                                                      typename V::Vec* sum) {
    using Vec = typename V::Vec;
    Vec d[3], q[3];
    for (int c = 0; c < 3; ++c) {
        d[c] = V::Sub(V::Load(neighbour[c] + offset), centre[c]);
        const Vec half = V::ShiftRightHalf(d[c]);
        q[c] = V::Mullo(half, half);  // at most 128 * 128: exact in 16 bits
    }
    if (PerChannel) {
        for (int c = 0; c < 3; ++c) sum[c] = V::AddsSigned(sum[c], V::Mullo(d[c], V::SubsUnsigned(threshold, q[c])));
    } else {
        // The three squares add up to at most 49152: still exact as an unsigned lane.
        const Vec weight = V::SubsUnsigned(threshold, V::ShiftRightQuarter(V::Add(V::Add(q[0], q[1]), q[2])));
        for (int c = 0; c < 3; ++c) sum[c] = V::AddsSigned(sum[c], V::Mullo(d[c], weight));
    }
}

/// Output pixels x0 .. x0 + count - 1 of one row; the last vector overlaps the one
/// before it when count is not a whole number of vectors (same values written twice).
/// Full: the window has all its 2R + 1 rows (every row but the first and last R of a
/// frame), so the row loop unrolls with the centre row known at compile time.
template <class V, int R, bool PerChannel, bool Full>
inline __attribute__((always_inline)) void SmoothSpanRows(const PlaneRow* rows, int rowCount, int centreRow,
                                                          const uint32_t* source, int x0, int count,
                                                          uint32_t* destination, const uint32_t* nextSource,
                                                          const KernelParameters& k) {
    if (Full) {
        rowCount = 2 * R + 1;
        centreRow = R;
    }
    using Vec = typename V::Vec;
    const Vec threshold = V::Set1(k.threshold);
    const Vec normFactor = V::Set1(k.normFactor);
    const Vec zero = V::Zero(), middle = V::Set1(128);
    const typename V::Count weightShift = V::MakeCount(k.weightShift);
    const int last = x0 + count - V::kLanes;
    for (int x = x0;; x += V::kLanes) {
        if (x > last) x = last;
        Vec centre[3], sum[3];
        for (int c = 0; c < 3; ++c) {
            centre[c] = V::Load(rows[centreRow].channel[c] + x);
            sum[c] = zero;
        }
        // Row by row in memory order, left to right: the saturating sum depends on
        // the order. The centre itself adds nothing and is skipped.
#pragma GCC unroll 7
        for (int i = 0; i < rowCount; ++i) {
            const int16_t* const* neighbour = rows[i].channel;
            if (i != centreRow) {
#pragma GCC unroll 7
                for (int dx = -R; dx <= R; ++dx) Accumulate<V, PerChannel>(neighbour, x + dx, centre, threshold, sum);
            } else {
#pragma GCC unroll 7
                for (int dx = -R; dx <= R; ++dx)
                    if (dx != 0) Accumulate<V, PerChannel>(neighbour, x + dx, centre, threshold, sum);
            }
        }
        Vec out[3];
        for (int c = 0; c < 3; ++c) {
            // (x * m) >> s2 as the high half of x * (m << (16 - s2)): the same floor.
            const Vec correction = V::MulHigh(V::Sra(sum[c], weightShift), normFactor);
            out[c] = k.showNoise ? V::Add(middle, V::ShiftLeft16(correction)) : V::Add(centre[c], correction);
        }
        V::StorePixels(destination + x, source + x, out, !k.showNoise);
        if (nextSource != nullptr)
            for (int line = 0; line < V::kLanes * 4; line += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(nextSource + x) + line);
        if (x == last) break;
    }
}

template <class V, int R, bool PerChannel>
void SmoothSpan(const PlaneRow* rows, int rowCount, int centreRow, const uint32_t* source, int x0, int count,
                uint32_t* destination, const uint32_t* nextSource, const KernelParameters& k) {
    if (rowCount == 2 * R + 1)
        SmoothSpanRows<V, R, PerChannel, true>(rows, rowCount, centreRow, source, x0, count, destination, nextSource, k);
    else
        SmoothSpanRows<V, R, PerChannel, false>(rows, rowCount, centreRow, source, x0, count, destination, nextSource,
                                                k);
}

template <class V>
constexpr RowKernels MakeRowKernels(ToPlanesFunction toPlanes) {
    return RowKernels{V::kLanes,
                      toPlanes,
                      {{&SmoothSpan<V, 1, false>, &SmoothSpan<V, 1, true>},
                       {&SmoothSpan<V, 2, false>, &SmoothSpan<V, 2, true>},
                       {&SmoothSpan<V, 3, false>, &SmoothSpan<V, 3, true>}}};
}

/// Scalar widening of the pixels a vector loop leaves over.
inline void ToPlanesTail(const uint32_t* row, int x, int width, int16_t* blue, int16_t* green, int16_t* red) {
    for (; x < width; ++x) {
        blue[x] = static_cast<int16_t>(row[x] & 0xFF);
        green[x] = static_cast<int16_t>((row[x] >> 8) & 0xFF);
        red[x] = static_cast<int16_t>((row[x] >> 16) & 0xFF);
    }
}

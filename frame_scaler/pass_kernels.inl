// Row kernels that are one algorithm at every vector width, written once against a small
// vector type V (one register of whole pixels). Included inside the anonymous namespace of
// each instruction-set file, so every copy is built with that file's flags and has internal
// linkage; it uses nothing but V, the scalar forms (pass_scalar.h) and plain C++.
//
// V provides: Vec, kPixels (pixels per register), Load, Store, Zero, Set1x32, Set1x16,
// InterleaveLowBytes and InterleaveHighBytes (within each 128-bit lane), MultiplyAddPairs
// (pmaddwd), Add32, Add16, MultiplyLow16, ShiftRightSigned32, ShiftRightLogical16,
// PackSigned32 (to saturated words) and PackUnsigned16 (to saturated bytes), both within lanes.

/// The table kernel: rows of pixels interleaved byte by byte with the next tap's row and
/// widened to 16 bits, so one MultiplyAddPairs applies a coefficient pair to four bytes of two taps.
template <class V>
void VerticalTable(const uint32_t* const* rows, uint32_t* out, int32_t count, const int32_t* entry, int32_t taps) {
    using Vec = typename V::Vec;
    const Vec zero = V::Zero();
    const Vec bias = V::Set1x32(8192);
    int32_t x = 0;
    for (; x + V::kPixels <= count; x += V::kPixels) {
        Vec sum0 = bias, sum1 = bias, sum2 = bias, sum3 = bias;
        for (int32_t j = 0; j < taps; j += 2) {
            const Vec c = V::Set1x32(entry[j]);
            const Vec a = V::Load(rows[j] + x);
            const Vec b = V::Load(rows[j + 1] + x);
            const Vec low = V::InterleaveLowBytes(a, b);
            const Vec high = V::InterleaveHighBytes(a, b);
            sum0 = V::Add32(sum0, V::MultiplyAddPairs(V::InterleaveLowBytes(low, zero), c));
            sum1 = V::Add32(sum1, V::MultiplyAddPairs(V::InterleaveHighBytes(low, zero), c));
            sum2 = V::Add32(sum2, V::MultiplyAddPairs(V::InterleaveLowBytes(high, zero), c));
            sum3 = V::Add32(sum3, V::MultiplyAddPairs(V::InterleaveHighBytes(high, zero), c));
        }
        // Unpacking and packing both work within 128-bit lanes, so the columns come back in order.
        const Vec first = V::PackSigned32(V::ShiftRightSigned32(sum0, 14), V::ShiftRightSigned32(sum1, 14));
        const Vec second = V::PackSigned32(V::ShiftRightSigned32(sum2, 14), V::ShiftRightSigned32(sum3, 14));
        V::Store(out + x, V::PackUnsigned16(first, second));
    }
    for (; x < count; ++x) out[x] = scalar::VerticalPixel(rows, x, entry, taps);
}

/// The bilinear kernel: (a × (256 − u) + b × u) >> 8 per byte, the bytes widened to 16-bit lanes.
template <class V>
void VerticalBilinear(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count, int32_t u) {
    using Vec = typename V::Vec;
    const Vec zero = V::Zero();
    const Vec wa = V::Set1x16(static_cast<int16_t>(256 - u));
    const Vec wb = V::Set1x16(static_cast<int16_t>(u));
    int32_t x = 0;
    for (; x + V::kPixels <= count; x += V::kPixels) {
        const Vec pa = V::Load(a + x);
        const Vec pb = V::Load(b + x);
        // Products and sums stay below 65536: unsigned 16-bit lanes suffice.
        const Vec low = V::ShiftRightLogical16(V::Add16(V::MultiplyLow16(V::InterleaveLowBytes(pa, zero), wa),
                                                        V::MultiplyLow16(V::InterleaveLowBytes(pb, zero), wb)), 8);
        const Vec high = V::ShiftRightLogical16(V::Add16(V::MultiplyLow16(V::InterleaveHighBytes(pa, zero), wa),
                                                         V::MultiplyLow16(V::InterleaveHighBytes(pb, zero), wb)), 8);
        V::Store(out + x, V::PackUnsigned16(low, high));
    }
    for (; x < count; ++x) out[x] = scalar::BilinearPixel(a[x], b[x], static_cast<uint32_t>(u));
}

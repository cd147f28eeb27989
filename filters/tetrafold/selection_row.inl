// The selection view's row kernel, one body for every instruction set, written against a
// small vector type V of doubles. Included inside the anonymous namespace of each
// instruction-set file, so every copy is built with that file's flags and has internal
// linkage; it uses nothing but V, render_pixel.h and plain C++.
//
// V provides: Doubles (kDoubles lanes), Pixels (the 2 · kDoubles pixels of one step), Half
// (kDoubles of them), Near (a comparison's lanes); for Doubles Set1, FirstColumns (columns
// 0 .. kDoubles - 1 minus a corner's x), Add, Sub, Mul, Div, Min, Abs; for Near NoneNear,
// Less, Or, Any; for pixels LoadPixels, StorePixels, ColourOnly (top byte cleared), LowHalf,
// HighHalf, Join, LowByte, ShiftRight, ToDoubles, Truncate, Compose (r << 16 | g << 8 | b).

/// kDoubles pixels from their factors f: the same double operations, in the same order, as
/// the plain code (pixel::Selection), so the bytes agree.
template <class V>
inline typename V::Half SelectionPixels(const typename V::Doubles f[4], typename V::Half pixels) {
    using Doubles = typename V::Doubles;
    const Doubles k = V::Mul(f[0], V::Mul(V::Mul(f[3], f[2]), f[1]));
    const Doubles red = V::ToDoubles(V::LowByte(V::ShiftRight(pixels, 16)));
    const Doubles green = V::ToDoubles(V::LowByte(V::ShiftRight(pixels, 8)));
    const Doubles blue = V::ToDoubles(V::LowByte(pixels));
    const Doubles newRed = V::Add(V::Mul(red, k), V::Mul(V::Sub(V::Set1(1.0), k), V::Set1(255.0)));
    return V::Compose(V::Truncate(newRed), V::Truncate(V::Mul(green, k)), V::Truncate(V::Mul(blue, k)));
}

/// `width` pixels of memory row `row` of the selection view (a SelectionRowFunction), in
/// steps of 2 · kDoubles pixels; the pixels after the last whole step go through the plain code.
template <class V>
void SelectionRow(const SelectionEdge edges[4], int row, const uint32_t* in, int width, uint32_t* out) {
    using Doubles = typename V::Doubles;
    constexpr int kStep = 2 * V::kDoubles;
    Doubles rowTerm[4], dr[4], length[4], columnDiff[4];
    for (int e = 0; e < 4; ++e) {
        rowTerm[e] = V::Set1(static_cast<double>(row - edges[e].rS) * static_cast<double>(edges[e].dx));
        dr[e] = V::Set1(static_cast<double>(edges[e].dr));
        length[e] = V::Set1(edges[e].length);
        // Columns minus the start corner: whole numbers, exact in doubles.
        columnDiff[e] = V::FirstColumns(edges[e].xS);
    }
    const Doubles halfStep = V::Set1(V::kDoubles), step = V::Set1(kStep), one = V::Set1(1.0);
    int column = 0;
    for (; column + kStep <= width; column += kStep) {
        Doubles distance[2][4];
        typename V::Near near = V::NoneNear();
        for (int e = 0; e < 4; ++e) {
            for (int h = 0; h < 2; ++h) {
                const Doubles diff = h == 0 ? columnDiff[e] : V::Add(columnDiff[e], halfStep);
                distance[h][e] = V::Abs(V::Sub(V::Mul(diff, dr[e]), rowTerm[e]));
                // Farther than one length from the line the factor is 1; a zero length never counts.
                near = V::Or(near, V::Less(distance[h][e], length[e]));
            }
            columnDiff[e] = V::Add(columnDiff[e], step);
        }
        const typename V::Pixels pixels = V::LoadPixels(in + column);
        if (!V::Any(near)) {
            V::StorePixels(out + column, V::ColourOnly(pixels));
            continue;
        }
        typename V::Half result[2];
        for (int h = 0; h < 2; ++h) {
            Doubles f[4];
            // min returns its second operand for NaN (a zero-length edge): factor 1 as in the plain code.
            for (int e = 0; e < 4; ++e) f[e] = V::Min(V::Div(distance[h][e], length[e]), one);
            result[h] = SelectionPixels<V>(f, h == 0 ? V::LowHalf(pixels) : V::HighHalf(pixels));
        }
        V::StorePixels(out + column, V::Join(result[0], result[1]));
    }
    for (; column < width; ++column) out[column] = pixel::Selection(edges, column, row, in[column]);
}

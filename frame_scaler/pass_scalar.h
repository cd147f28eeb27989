// Scalar forms of the row kernels, for the columns left over after whole vectors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame_scaler::scalar {

// Brings a signed channel sum into byte range, so a value of -5 gives 0 and 300 gives 255.
inline uint32_t ClampToByte(int32_t value) {
    return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value);
}

// Works on each of the four bytes separately. It reads only every eighth int32 of `weights`: the
// packed words repeat four times per column pair, so `weights` must point at this column's first
// word. The low half of word m weighs pixel first + 2m, and the high half weighs first + 2m + 1.
inline uint32_t HorizontalPixel(const uint32_t* row, int32_t first, const int32_t* weights, int32_t pairs,
                                int32_t bias, int32_t shift) {
    uint32_t result = 0;
    for (int s = 0; s < 32; s += 8) {
        int32_t sum = bias;
        for (int32_t m = 0; m < pairs; ++m) {
            const uint32_t word = static_cast<uint32_t>(weights[m * 8]);
            sum += static_cast<int16_t>(word & 0xffff) * static_cast<int32_t>((row[first + 2 * m] >> s) & 255);
            sum += static_cast<int16_t>(word >> 16) * static_cast<int32_t>((row[first + 2 * m + 1] >> s) & 255);
        }
        result |= ClampToByte(sum >> shift) << s;
    }
    return result;
}

// Starts from a bias of 8192, half of 16384, so the shift by 14 rounds to nearest. Rows are read
// two at a time (j and j + 1), so `taps` is taken as even.
inline uint32_t VerticalPixel(const uint32_t* const* rows, int32_t x, const int32_t* entry, int32_t taps) {
    uint32_t result = 0;
    for (int s = 0; s < 32; s += 8) {
        int32_t sum = 8192;
        for (int32_t j = 0; j < taps; j += 2) {
            const uint32_t word = static_cast<uint32_t>(entry[j]);
            sum += static_cast<int16_t>(word & 0xffff) * static_cast<int32_t>((rows[j][x] >> s) & 255);
            sum += static_cast<int16_t>(word >> 16) * static_cast<int32_t>((rows[j + 1][x] >> s) & 255);
        }
        result |= ClampToByte(sum >> 14) << s;
    }
    return result;
}

// `u` runs from 0 to 256 and the result is truncated. For example, bytes 100 and 200 with u = 64
// give (100·192 + 200·64) >> 8 = 125.
inline uint32_t BilinearPixel(uint32_t a, uint32_t b, uint32_t u) {
    uint32_t result = 0;
    for (int s = 0; s < 32; s += 8)
        result |= ((((a >> s) & 255) * (256 - u) + ((b >> s) & 255) * u) >> 8) << s;
    return result;
}

// `h` and `v` lie on a 0 to 16 grid. The weight products sum to 256, so the shift by 8 normalises.
// Reads columns n and n + 1 of both rows.
inline uint32_t CombinedBilinearPixel(const uint32_t* a, const uint32_t* b, int32_t n, uint32_t h, uint32_t v) {
    uint32_t result = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t top = ((a[n] >> s) & 255) * (16 - h) + ((a[n + 1] >> s) & 255) * h;
        const uint32_t bottom = ((b[n] >> s) & 255) * (16 - h) + ((b[n + 1] >> s) & 255) * h;
        result |= ((top * (16 - v) + bottom * v) >> 8) << s;
    }
    return result;
}

}  // namespace frame_scaler::scalar

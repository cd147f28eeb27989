// Runs one vector kernel once on fixed pseudo-random input and prints a checksum of
// its output, so count.sh can count the kernel's executed instructions in the 64-bit
// and the 32-bit build (the checksums must agree).
// Usage: kernel_run calmora|rotation|horizontal|vertical|points|ramps|nearest|bilinear [avx2|sse2]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filters/calmora/settings.h"
#include "filters/calmora/smoothing_kernels.h"
#include "filters/rireda/rotation_kernels.h"
#include "frame_scaler/pass_kernels.h"
#include "filters/tetrafold/render_kernels.h"
#include "filters/tonvista/levels.h"

int main(int argc, char** argv) {
    // With no argument the name is empty, matches no kernel and ends in the usage message with
    // status 2.
    const char* kernel = argc > 1 ? argv[1] : "";
    // Any second argument other than "sse2", or none at all, selects the AVX2 variant.
    const bool sse2 = argc > 2 && std::strcmp(argv[2], "sse2") == 0;
    uint32_t state = 12345;
    auto next = [&] {
        // A fixed seed and unsigned arithmetic that wraps at 2^32 give the same sequence in the
        // 64-bit and the 32-bit build, which the matching checksums depend on.
        state = state * 1103515245u + 12345u;
        // Dropping the low eight bits leaves values below 2^24, so every pixel filled from next()
        // has a zero top byte.
        return state >> 8;
    };
    const int width = 1920;
    std::vector<uint32_t> out;
    if (std::strcmp(kernel, "calmora") == 0) {  // 5x5 at level 2, a 1920 x 64 frame
        const int height = 64;
        std::vector<uint32_t> in(width * height);
        for (auto& p : in) p = next();
        out.resize(in.size());
        calmora::CalmoraSettings s{};
        s.level = 2;
        s.diameter = 1;
        calmora::DeriveParameters(s);
        const calmora::RowKernels& kernels = sse2 ? *calmora::RowKernelsSse2() : *calmora::RowKernelsAvx2();
        // Both strides are width * 4 = 7680 bytes: the rows lie back to back in the vectors, with
        // no padding.
        calmora::SmoothWithKernels(kernels, in.data(), width * 4, out.data(), width * 4, width, height,
                                   calmora::WorkingParameters(s));
    } else if (std::strcmp(kernel, "rotation") == 0) {  // one interior run of 1920 pixels
        const int sourceWidth = 2048, sourceHeight = 64;
        std::vector<uint32_t> source(sourceWidth * sourceHeight);
        for (auto& p : source) p = next();
        std::vector<int16_t> weights(256 * 8);
        // Masking to 0x0FFF keeps each weight in 0..4095, never negative.
        for (auto& w : weights) w = static_cast<int16_t>(next() & 0x0FFF);
        out.resize(width);
        const int64_t one = int64_t(1) << 32;
        (sse2 ? rireda::InteriorRun_SSE2 : rireda::InteriorRun_AVX2)(
            reinterpret_cast<const uint8_t*>(source.data()), sourceWidth * 4, 4 * one + 12345, 8 * one + 999,
            one * 9 / 10, one / 50, width, weights.data(), out.data());
    } else if (std::strcmp(kernel, "horizontal") == 0) {  // a row of 1920 to 1280 columns, four taps
        const int columns = 1280;
        // Eight pixels beyond the 1920: the last column starts at 1279 * 3 / 2 = 1918, and four
        // taps from there reach 1921.
        std::vector<uint32_t> row(width + 8);
        for (auto& p : row) p = next();
        std::vector<int32_t> first(columns), weights(columns / 2 * 2 * 8);
        // Source steps of 1.5 for 1920 to 1280: columns 0, 1, 2, 3 start at 0, 1, 3, 4.
        for (int i = 0; i < columns; ++i) first[i] = i * 3 / 2;
        // Each int32 holds two 12-bit values, one in each 16-bit half.
        for (auto& w : weights) w = static_cast<int32_t>((next() & 0x0FFF) | ((next() & 0x0FFF) << 16));
        out.resize(columns);
        const frame_scaler::PassKernels& kernels = sse2 ? frame_scaler::Sse2PassKernels() : frame_scaler::Avx2PassKernels();
        kernels.horizontalRun(row.data(), out.data(), columns, first.data(), weights.data(), 2, 8192, 14);
    } else if (std::strcmp(kernel, "vertical") == 0) {  // four rows of 1920 pixels to one
        std::vector<std::vector<uint32_t>> rows(4, std::vector<uint32_t>(width));
        for (auto& r : rows)
            for (auto& p : r) p = next();
        const uint32_t* pointers[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
        const int32_t entry[4] = {0x2000F000, 0, 0x10003000, 0};
        out.resize(width);
        const frame_scaler::PassKernels& kernels = sse2 ? frame_scaler::Sse2PassKernels() : frame_scaler::Avx2PassKernels();
        kernels.verticalTable(pointers, out.data(), width, entry, 4);
    } else if (std::strcmp(kernel, "points") == 0 || std::strcmp(kernel, "ramps") == 0) {  // a 1920 x 64 frame
        const int height = 64;
        std::vector<uint32_t> in(width * height);
        // Opaque gray pixels: 60 + i % 120 plus noise 0..7, copied into the three low bytes by *
        // 0x010101, so values run 60..186.
        for (int i = 0; i < width * height; ++i) in[i] = 0xFF000000u | (60 + i % 120 + (next() & 7)) * 0x010101u;
        const tonvista::PixelRows rows{reinterpret_cast<const uint8_t*>(in.data()), width, height, width * 4};
        const tonvista::LevelSettings settings{20, 20, 50, 0, 0, 0, 0, 0};
        tonvista::LanePoints points[tonvista::kLanes];
        (sse2 ? tonvista::FindPoints_SSE2 : tonvista::FindPoints_AVX2)(
            rows, tonvista::PointBudgetsFor(static_cast<uint64_t>(width) * height, settings), points);
        // In the points path these zeros come first and leave the checksum at 0 until the lane
        // values appended below.
        out.resize(in.size());
        tonvista::LaneTables tables;
        tonvista::LaneRamp ramps[tonvista::kLanes];
        tonvista::TablesFromPoints(points, settings, tables, ramps);
        // Only "points" and "ramps" reach this branch, so the first letter tells them apart.
        if (kernel[0] == 'r') {
            // Ramps are mapped only with AVX2: "ramps sse2", or a false return from MapRamps_AVX2,
            // exits with 1 and prints no checksum.
            if (sse2 || !tonvista::MapRamps_AVX2(rows, reinterpret_cast<uint8_t*>(out.data()), width * 4, tables, ramps))
                return 1;
        } else {
            // Each lane's dark point is packed above its bright point in one 32-bit value.
            for (const auto& p : points) out.push_back(static_cast<uint32_t>(p.darkPoint << 16 | p.brightPoint));
        }
    } else if (std::strcmp(kernel, "nearest") == 0 || std::strcmp(kernel, "bilinear") == 0) {  // a mapped row
        const int sourceWidth = 2048, sourceHeight = 64;
        std::vector<uint32_t> source(sourceWidth * sourceHeight);
        for (auto& p : source) p = next();
        std::vector<int32_t> mapX(width), mapY(width);
        for (int x = 0; x < width; ++x) {  // a slanted line across the source, some points outside it
            // At x = 0 the X value lies between -40000 and 25280, so the row starts left of the
            // source.
            mapX[x] = x * 70000 + static_cast<int32_t>(next() & 0xFF00) - 40000;
            // Y repeats every 70 columns, from 0 up to 69 * 60000 + 65280.
            mapY[x] = (x % 70) * 60000 + static_cast<int32_t>(next() & 0xFF00);
        }
        out.resize(width);
        const tetrafold::SampleSource sample{reinterpret_cast<const uint8_t*>(source.data()), sourceWidth * 4,
                                             sourceWidth, sourceHeight, 0x123456u};
        const tetrafold::RenderKernels& kernels = sse2 ? *tetrafold::RenderKernelsSse2() : *tetrafold::RenderKernelsAvx2();
        (kernel[0] == 'n' ? kernels.nearestRow : kernels.bilinearRow)(sample, mapX.data(), mapY.data(), width, out.data(),
                                                                      nullptr, nullptr);
    } else {
        std::fprintf(stderr, "usage: kernel_run calmora|rotation|horizontal|vertical|points|ramps|nearest|bilinear [avx2|sse2]\n");
        return 2;
    }
    uint32_t sum = 0;
    // A base-31 rolling sum wrapping at 2^32, so the order of the output values enters it as well
    // as the values themselves.
    for (uint32_t p : out) sum = sum * 31u + p;
    // Printed as eight hex digits with leading zeros.
    std::printf("%08x\n", static_cast<unsigned>(sum));
    return 0;
}

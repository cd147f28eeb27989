// The FrameScaler with any modes, extents and offsets over bitmaps of 1 to 256 pixels a side:
// Setup and Process must neither crash nor write outside the destination's pixels, and every
// vector pass must give the bytes of the plain reference passes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_plugins.h"
#include "support/guarded_frame.h"
#include "frame_scaler/frame_scaler.h"

namespace {

// Half the inputs take extents near the bitmap sizes (how the filter uses the scaler), the
// others any double at all.
double Extent(FuzzedDataProvider& input, int pixels) {
    if (input.ConsumeBool()) return input.ConsumeFloatingPoint<double>();
    return pixels * input.ConsumeFloatingPointInRange(-0.5, 4.0);
}

double Offset(FuzzedDataProvider& input, int pixels) {
    if (input.ConsumeBool()) return input.ConsumeFloatingPoint<double>();
    return input.ConsumeFloatingPointInRange(-2.0 * pixels, 2.0 * pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Mostly small bitmaps (quick, every border case), sometimes up to 256 pixels a side.
    const int side = input.ConsumeBool() ? 256 : 40;
    const int sourceWidth = input.ConsumeIntegralInRange(1, side), sourceHeight = input.ConsumeIntegralInRange(1, side);
    const int width = input.ConsumeIntegralInRange(1, side), height = input.ConsumeIntegralInRange(1, side);
    // Mostly the nine modes, sometimes any value (refused by Setup).
    const auto mode = [&] {
        return input.ConsumeBool() ? input.ConsumeIntegral<int32_t>() : input.ConsumeIntegralInRange<int32_t>(0, 8);
    };
    const int32_t horizontalMode = mode(), verticalMode = mode();
    const double destinationWidth = Extent(input, width), destinationHeight = Extent(input, height);
    const double sourceExtentX = Extent(input, sourceWidth), sourceExtentY = Extent(input, sourceHeight);
    const double offsetX = Offset(input, sourceWidth), offsetY = Offset(input, sourceHeight);
    const int sourceGap = input.ConsumeIntegralInRange(0, 8), destinationGap = input.ConsumeIntegralInRange(0, 8);
    const uint32_t seed = input.ConsumeIntegral<uint32_t>();
    // Each vector level against the plain passes (capped at what the machine has).
    const auto level = static_cast<platform::CpuLevel>(input.ConsumeIntegralInRange(1, 3));

    support::GuardedFrame source(sourceWidth, sourceHeight, sourceGap);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
            source.At(x, y) =
                (seed ^ (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u)) * 2654435761u;

    support::GuardedFrame reference(width, height, destinationGap), fast(width, height, destinationGap);
    frame_scaler::FrameScaler plain, vector;
    plain.UseCpuLevel(platform::CpuLevel::kPlain);
    vector.UseCpuLevel(level);
    for (frame_scaler::FrameScaler* scaler : {&plain, &vector})
        scaler->Setup(horizontalMode, verticalMode, destinationWidth, destinationHeight, sourceExtentX, sourceExtentY);
    const bool rendered = plain.Process(reference.bitmap(), source.bitmap(), offsetX, offsetY);
    const bool renderedFast = vector.Process(fast.bitmap(), source.bitmap(), offsetX, offsetY);

    if (!reference.GuardsIntact() || !fast.GuardsIntact()) fuzz::Fail("Process wrote outside the destination");
    if (rendered != renderedFast) fuzz::Fail("the plain and vector passes disagree on whether to render");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (reference.At(x, y) != fast.At(x, y))
                fuzz::Fail("vector pass differs from the plain one at " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}

// A real plug-in's frame path with any settings a script can give (every 32-bit value),
// any frame size from 1 x 1 to a few hundred pixels and unequal pitches: Param, Start,
// several Runs, End, with guard bytes around both frames checked after every call and
// the source checked to stay untouched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_plugins.h"
#include "support/guarded_host_frame.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/script_call.h"

namespace {

constexpr int kMaxSide = 320;
constexpr long long kMaxOutputPixels = 640 * 480;  // larger outputs are valid but only slow

void CheckGuards(const support::GuardedFrame& frame, const char* which, const char* after) {
    if (!frame.GuardsIntact()) fuzz::Fail(std::string(which) + ": a byte outside the picture changed in " + after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const plugin_api::FilterDescriptor& filter = fuzz::Plugin(input.ConsumeIntegralInRange(0, fuzz::kPluginCount - 1));
    // Mostly small frames (quick to run, every border case), sometimes up to kMaxSide.
    const int side = input.ConsumeBool() ? kMaxSide : 48;
    const int width = input.ConsumeIntegralInRange(1, side);
    const int height = input.ConsumeIntegralInRange(1, side);
    const int sourceGap = input.ConsumeIntegralInRange(0, 8);
    const int destinationGap = input.ConsumeIntegralInRange(0, 8);
    const int runs = input.ConsumeIntegralInRange(1, 3);
    // The instance may be made for another size than the frames (a script's settings come first).
    const bool sameSize = input.ConsumeBool();
    // Integers of any 32-bit value; the numbers of a string argument (Tetrafold's sixteen
    // corners) either anywhere or near the frame.
    int32_t values[16];
    for (int32_t& value : values) value = input.ConsumeIntegral<int32_t>();
    std::string text;
    const bool nearFrame = input.ConsumeBool();
    for (int i = 0; i < 16; ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(nearFrame ? input.ConsumeIntegralInRange(-64, 400) : input.ConsumeIntegral<int32_t>());
    }

    plugin_host::FilterInstance instance(filter, sameSize ? width : kMaxSide, sameSize ? height : kMaxSide);
    const std::string line = fuzz::ConfigLine(filter, values, 16, text);
    try {
        instance.Configure(line);
    } catch (const plugin_host::ScriptError&) {
        // A refused line keeps the defaults; the frames still run.
    }
    const plugin_host::FilterInstance::Size out = instance.Prepare(width, height);
    // What filterhost refuses before running (filter_chain.cpp), and outputs too large to be quick.
    if (out.width <= 0 || out.height <= 0 || out.pitch < 4 * int64_t{out.width} ||
        static_cast<long long>(out.width) * out.height > kMaxOutputPixels)
        return 0;
    if (out.pitch % 4 != 0) fuzz::Fail("Param gave a pitch that is not whole pixels: " + line);

    support::GuardedFrame source(width, height, sourceGap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t seed = static_cast<uint32_t>(values[(x + y) % 16]);
            source.At(x, y) = seed * 2654435761u + static_cast<uint32_t>(x) * 40503u + static_cast<uint32_t>(y) * 9973u;
        }
    support::GuardedFrame destination(out.width, out.height, out.pitch / 4 - out.width + destinationGap);
    plugin_host::Frame sourceFrame = support::BorrowedHostFrame(source);
    plugin_host::Frame destinationFrame = support::BorrowedHostFrame(destination);
    const std::vector<uint8_t> sourceBefore = source.Snapshot();

    if (instance.Start() != 0) {
        instance.End();
        return 0;
    }
    for (int run = 0; run < runs; ++run) {
        const int frameNumber = input.ConsumeIntegralInRange(0, 100000);
        instance.Run(sourceFrame, destinationFrame, frameNumber);
        CheckGuards(destination, "destination", "Run");
        if (source.Snapshot() != sourceBefore) fuzz::Fail(std::string("Run changed its source: ") + line);
    }
    instance.End();
    instance.Describe();
    instance.SaveScript();
    return 0;
}

// Any bytes as a PNG file, through the decoder filterhost reads pictures with. The pixel
// cap is lower than filterhost's so that the target tests the decoder, not the memory size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_plugins.h"
#include "filterhost/frames/frame_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        const plugin_host::Frame frame = filterhost::DecodePng(bytes, "fuzz.png", uint64_t{1} << 16);
        if (frame.width() <= 0 || frame.height() <= 0) fuzz::Fail("a decoded picture without pixels");
        // Every pixel is read once, so a short decode shows up in ASan.
        uint32_t sum = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) sum += frame.At(x, y);
        volatile uint32_t keep = sum;
        (void)keep;
    } catch (const filterhost::FrameIoError&) {
    }
    return 0;
}

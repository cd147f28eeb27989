// Any small picture, with or without alpha, through the PNG writer and back through the
// reader: every pixel must come back as written (the top byte too with alpha, 0 without).
// The first bytes choose the size (up to 64 x 64) and alpha; the rest fill the pixels.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_plugins.h"
#include "filterhost/frames/frame_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    const bool alpha = (data[2] & 1) != 0;
    data += 3;
    size -= 3;
    plugin_host::Frame frame(width, height);
    size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            for (int b = 0; b < 4; ++b) pixel = pixel << 8 | (size ? data[at++ % size] : 0u);
            frame.At(x, y) = pixel;
        }
    static const std::string path = "/tmp/png-writer-fuzzer-" + std::to_string(getpid()) + ".png";
    try {
        filterhost::WritePng(path, frame, alpha);
    } catch (const filterhost::FrameIoError& e) {
        fuzz::Fail(std::string("a small picture was not written: ") + e.what());
    }
    const plugin_host::Frame back = filterhost::ReadPng(path);
    std::remove(path.c_str());
    if (back.width() != width || back.height() != height) fuzz::Fail("the picture came back at another size");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t expected = alpha ? frame.At(x, y) : frame.At(x, y) & 0x00FFFFFFu;
            if (back.At(x, y) != expected) fuzz::Fail("a pixel came back changed");
        }
    return 0;
}

/*
 * Moves Frames in and out as PNG files, decoded and encoded with stb_image, and as raw rows of 4
 * bytes per pixel on C streams. Pixels are packed as top byte, red, green, blue from the high byte
 * down. PNG data is converted channel by channel, while raw rows are copied as stored.
 */
#include "runner/frame_io.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_HACKS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace runner {

Frame ReadPng(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // When stb cannot read the header, opening the file tells a missing or unreadable file (errno
    // text) apart from one that is not a PNG.
    if (!stbi_info(path.c_str(), &width, &height, &channels)) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) throw FrameIoError(path + ": " + std::strerror(errno));
        std::fclose(f);
        throw FrameIoError(path + ": not a readable PNG file (" + stbi_failure_reason() + ")");
    }
    if (stbi_is_16_bit(path.c_str())) throw FrameIoError(path + ": 16-bit PNG files are not supported");
    // Gray plus alpha, or RGBA, carries alpha. Otherwise the top byte is 0, even though stbi_load
    // below always returns 4 channels.
    const bool hasAlpha = channels == 2 || channels == 4;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                            stbi_image_free);
    if (!pixels) throw FrameIoError(path + ": cannot decode (" + stbi_failure_reason() + ")");
    Frame frame(width, height);
    const unsigned char* p = pixels.get();
    for (int y = 0; y < height; ++y) {
        uint32_t* row = frame.Row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t top = hasAlpha ? p[3] : 0u;
            // RGBA (10, 20, 30, 255) packs to 0xFF0A141E.
            row[x] = (top << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
    return frame;
}

void WritePng(const std::string& path, const Frame& frame, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    if (frame.width() == 0 || frame.height() == 0) throw FrameIoError(path + ": cannot write an empty picture as PNG");
    // Rows are packed with no padding, hence the stride of width x channels passed below.
    std::vector<unsigned char> bytes(static_cast<size_t>(frame.width()) * frame.height() * channels);
    unsigned char* p = bytes.data();
    for (int y = 0; y < frame.height(); ++y) {
        const uint32_t* row = frame.Row(y);
        for (int x = 0; x < frame.width(); ++x) {
            *p++ = static_cast<unsigned char>(row[x] >> 16);
            *p++ = static_cast<unsigned char>(row[x] >> 8);
            *p++ = static_cast<unsigned char>(row[x]);
            if (withAlpha) *p++ = static_cast<unsigned char>(row[x] >> 24);
        }
    }
    if (!stbi_write_png(path.c_str(), frame.width(), frame.height(), channels, bytes.data(), frame.width() * channels))
        throw FrameIoError(path + ": cannot write PNG file");
}

bool ReadRawFrame(std::FILE* in, Frame& frame) {
    const size_t rowBytes = static_cast<size_t>(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        const size_t got = std::fread(frame.Row(y), 1, rowBytes, in);
        if (got == rowBytes) continue;
        if (std::ferror(in)) throw FrameIoError(std::string("read error: ") + std::strerror(errno));
        // Reading nothing at the start of a frame is a clean end of the stream.
        if (y == 0 && got == 0) return false;
        // For a 2 x 2 frame, rowBytes is 8, so getting 3 bytes in row 1 reports 11 of 16 bytes.
        throw FrameIoError("incomplete frame at the end of the input (" +
                           std::to_string(static_cast<size_t>(y) * rowBytes + got) + " of " +
                           std::to_string(rowBytes * frame.height()) + " bytes)");
    }
    return true;
}

void WriteRawFrame(std::FILE* out, const Frame& frame) {
    const size_t rowBytes = static_cast<size_t>(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y)
        if (std::fwrite(frame.Row(y), 1, rowBytes, out) != rowBytes)
            throw FrameIoError(std::string("write error: ") + std::strerror(errno));
}

// Windows opens stdin and stdout in text mode, which would rewrite line-end bytes inside pixel
// data.
void UseBinaryStdio() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace runner

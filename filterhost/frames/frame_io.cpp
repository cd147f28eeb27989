#include "filterhost/frames/frame_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "filterhost/system/files.h"
#include "plugin_host/system/file_names.h"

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

namespace filterhost {

namespace {

// The whole file, read once: the header check and the decoder work on these bytes.
std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::FILE* f = plugin_host::OpenNamedFile(path, "rb");
    if (f == nullptr) throw FrameIoError(path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + read);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) throw FrameIoError(path + ": " + std::strerror(error));
    return bytes;
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool StartsAsPng(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The size a PNG's header declares, looked at before the decoder, so that a picture too large
// to decode is named as such. False when the bytes do not start as a PNG.
bool DeclaredPngSize(const std::vector<unsigned char>& bytes, uint32_t& width, uint32_t& height) {
    if (bytes.size() < 24 || !StartsAsPng(bytes) || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    width = BigEndian32(bytes.data() + 16);
    height = BigEndian32(bytes.data() + 20);
    return true;
}

// The chunks of a PNG up to its end chunk, checked before the decoder sees them:
// - a chunk that claims more bytes than the file has is refused (the decoder would reserve
//   them first: a 130-byte file claiming 1 GiB made it ask for 2 GiB, found by fuzzing);
// - a file cut inside a chunk is refused, and empty IDAT chunks, which hold no picture data,
//   are dropped (the decoder copied an empty first one to a null pointer, also found by fuzzing).
// Returns the bytes for the decoder: `bytes` itself, or `cleaned` when a chunk was dropped.
// Bytes that do not start as a PNG are left for the decoder to refuse.
const std::vector<unsigned char>& CheckedChunks(const std::vector<unsigned char>& bytes, const std::string& path,
                                                std::vector<unsigned char>& cleaned) {
    if (!StartsAsPng(bytes)) return bytes;
    std::vector<size_t> emptyData;  // where the empty IDAT chunks start
    size_t at = 8;
    bool ended = false;
    while (!ended && bytes.size() - at >= 12) {
        const unsigned char* chunk = bytes.data() + at;
        const uint32_t length = BigEndian32(chunk);
        if (length > bytes.size() - at - 12)
            throw FrameIoError(path + ": not a readable PNG file (a chunk of " + std::to_string(length) +
                               " bytes runs past the end of the file)");
        if (length == 0 && std::memcmp(chunk + 4, "IDAT", 4) == 0) emptyData.push_back(at);
        ended = std::memcmp(chunk + 4, "IEND", 4) == 0;  // what follows the end chunk is not read
        at += 12 + length;
    }
    // Fewer bytes than a chunk's frame left: the file was cut inside a chunk (the decoder
    // would read a header without its data, an empty data chunk included).
    if (!ended && at < bytes.size()) throw FrameIoError(path + ": not a readable PNG file (it ends inside a chunk)");
    if (emptyData.empty()) return bytes;
    cleaned.clear();
    size_t from = 0;
    for (const size_t skip : emptyData) {
        cleaned.insert(cleaned.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(skip));
        from = skip + 12;
    }
    cleaned.insert(cleaned.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return cleaned;
}

// 16 bits to 8, rounded to nearest: v * 255 / 65535.
inline uint32_t To8Bits(uint16_t value) { return (uint32_t{value} * 255 + 32767) / 65535; }
inline uint32_t To8Bits(uint8_t value) { return value; }

// Decoded RGBA samples (8 or 16 bits) to a frame; the top byte comes from alpha, else 0.
template <class Sample>
plugin_host::Frame FrameFromSamples(const Sample* p, int width, int height, bool hasAlpha) {
    plugin_host::Frame frame(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = frame.Row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t top = hasAlpha ? To8Bits(p[3]) : 0u;
            row[x] = (top << 24) | (To8Bits(p[0]) << 16) | (To8Bits(p[1]) << 8) | To8Bits(p[2]);
        }
    }
    return frame;
}

}  // namespace

plugin_host::Frame ReadPng(const std::string& path) { return DecodePng(ReadWholeFile(path), path); }

plugin_host::Frame DecodePng(const std::vector<unsigned char>& file, const std::string& path, uint64_t maxPixels) {
    uint32_t declaredWidth = 0, declaredHeight = 0;
    if (DeclaredPngSize(file, declaredWidth, declaredHeight) && uint64_t{declaredWidth} * declaredHeight > maxPixels)
        throw FrameIoError(path + ": the picture is " + std::to_string(declaredWidth) + " x " +
                           std::to_string(declaredHeight) + " pixels, larger than filterhost reads (at most " +
                           std::to_string(maxPixels) + " pixels)");
    std::vector<unsigned char> cleaned;
    const std::vector<unsigned char>& bytes = CheckedChunks(file, path, cleaned);
    // stb takes an int length; a file beyond that is not a picture filterhost reads anyway.
    const int length = bytes.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
        throw FrameIoError(path + ": not a readable PNG file (" + stbi_failure_reason() + ")");
    const bool hasAlpha = channels == 2 || channels == 4;
    // Photo tools write 16 bits a channel by default: each channel is rounded to 8 bits.
    if (stbi_is_16_bit_from_memory(bytes.data(), length)) {
        std::unique_ptr<stbi_us, void (*)(void*)> pixels(
            stbi_load_16_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
        if (!pixels) throw FrameIoError(path + ": cannot decode (" + stbi_failure_reason() + ")");
        return FrameFromSamples(pixels.get(), width, height, hasAlpha);
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) throw FrameIoError(path + ": cannot decode (" + stbi_failure_reason() + ")");
    return FrameFromSamples(pixels.get(), width, height, hasAlpha);
}

namespace {

// The encoded picture goes out in one piece; every write and the close are checked (a full
// disk must not leave a truncated PNG that looks written).
struct PngOutput {
    std::FILE* file;
    int error;  // errno of the first failed write, 0 while all went well
};

void WritePngBytes(void* context, void* data, int size) {
    auto* out = static_cast<PngOutput*>(context);
    errno = 0;
    if (out->error == 0 && std::fwrite(data, 1, static_cast<size_t>(size), out->file) != static_cast<size_t>(size))
        out->error = errno ? errno : EIO;
}

}  // namespace

void CheckPngWritable(const std::string& path, int width, int height, bool withAlpha) {
    if (width <= 0 || height <= 0) throw FrameIoError(path + ": cannot write an empty picture as PNG");
    const uint64_t channels = withAlpha ? 4 : 3;
    if ((uint64_t(width) * channels + 1) * uint64_t(height) > kMaxPngWriteBytes)
        throw FrameIoError(path + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, too large to write as PNG (at most " +
                           std::to_string(kMaxPngWriteBytes / channels / 1000000) + " million " +
                           (withAlpha ? "RGBA" : "RGB") + " pixels); write raw frames or a video instead");
}

void WritePng(const std::string& path, const plugin_host::Frame& frame, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    CheckPngWritable(path, frame.width(), frame.height(), withAlpha);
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
    PngOutput out{plugin_host::OpenNamedFile(path, "wb"), 0};
    if (out.file == nullptr) throw FrameIoError(path + ": cannot write PNG file (" + std::strerror(errno) + ")");
    const bool encoded = stbi_write_png_to_func(WritePngBytes, &out, frame.width(), frame.height(), channels,
                                                bytes.data(), frame.width() * channels) != 0;
    errno = 0;
    if (std::fclose(out.file) != 0 && out.error == 0) out.error = errno ? errno : EIO;
    if (!encoded) throw FrameIoError(path + ": cannot write PNG file (the picture could not be encoded)");
    if (out.error != 0) throw FrameIoError(path + ": cannot write PNG file (" + std::strerror(out.error) + ")");
}

namespace {

// Moves one frame between `fd` and its rows in picture order (the last memory row first:
// bitmaps are bottom-up), reading from byte `offset` on when it is not negative. Returns
// the bytes moved, fewer only when a read meets the end.
size_t TransferFrame(int fd, const plugin_host::Frame& frame, bool reading, long long offset = -1) {
    thread_local std::vector<char*> rows;
    rows.resize(static_cast<size_t>(frame.height()));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = reinterpret_cast<char*>(const_cast<uint32_t*>(frame.Row(static_cast<int>(y))));
    return TransferRows(fd, rows.data(), rows.size(), static_cast<size_t>(frame.width()) * 4, reading, offset);
}

bool ReadRawFrameFrom(int fd, long long offset, plugin_host::Frame& frame) {
    const size_t frameBytes = static_cast<size_t>(frame.width()) * 4 * static_cast<size_t>(frame.height());
    if (frameBytes == 0) return false;  // an endless run of empty frames would say nothing
    const size_t got = TransferFrame(fd, frame, true, offset);
    if (got == frameBytes) return true;
    if (got == 0) return false;
    throw FrameIoError("incomplete frame at the end of the input (" + std::to_string(got) + " of " +
                       std::to_string(frameBytes) + " bytes)");
}

}  // namespace

bool ReadRawFrame(int fd, plugin_host::Frame& frame) { return ReadRawFrameFrom(fd, -1, frame); }

bool ReadRawFrameAt(int fd, long long offset, plugin_host::Frame& frame) { return ReadRawFrameFrom(fd, offset, frame); }

void WriteRawFrame(int fd, const plugin_host::Frame& frame) {
    const size_t frameBytes = static_cast<size_t>(frame.width()) * 4 * static_cast<size_t>(frame.height());
    if (TransferFrame(fd, frame, false) != frameBytes) throw FrameIoError("write error: nothing written");
}

}  // namespace filterhost

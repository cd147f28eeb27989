// Inputs as filterhost names and opens them: raw frame files skipped into and past their end,
// PNG-sequence names, and PNG bytes declaring more pixels than are read. Cases found by
// fuzzing the same functions (tests/fuzz) are kept here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/system/errors.h"

namespace {

// A raw file of `frames` 2 x 1 frames, frame n filled with n, and `extra` bytes after them.
std::string WriteRawFile(const std::string& name, int frames, int extra) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int n = 0; n < frames; ++n)
        for (int i = 0; i < 8; ++i) std::fputc(n, f);
    for (int i = 0; i < extra; ++i) std::fputc(0xEE, f);
    std::fclose(f);
    return path;
}

TEST(RawSource, SkipsToAFrameOrPastTheEnd) {
    const std::string path = WriteRawFile("frame-inputs-skip.bgra", 5, 0);
    struct Case {
        int width, height;
        long long skip, framesLeft;
    };
    const Case cases[] = {
        {2, 1, 0, 5},
        {2, 1, 3, 2},
        {2, 1, 5, 0},
        {2, 1, 2147483646, 0},
        // The largest --size with the largest --frames start: count x frame size passes 64 bits.
        {65536, 65536, 2147483646, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " skip " + std::to_string(c.skip));
        filterhost::SourceOptions options;
        options.width = c.width;
        options.height = c.height;
        auto source = filterhost::OpenRawSource(path, options);
        source->Skip(c.skip);
        if (static_cast<long long>(c.width) * c.height > 2) continue;  // no frame of that size to read, only the skip
        plugin_host::Frame frame(c.width, c.height);
        long long read = 0;
        while (source->Read(frame)) {
            EXPECT_EQ(frame.At(0, 0), 0x01010101u * static_cast<uint32_t>(c.skip + read));
            ++read;
        }
        EXPECT_EQ(read, c.framesLeft);
    }
    std::filesystem::remove(path);
}

TEST(RawSource, AnIncompleteFrameAfterTheSkipIsReported) {
    const std::string path = WriteRawFile("frame-inputs-cut.bgra", 3, 5);
    filterhost::SourceOptions options;
    options.width = 2;
    options.height = 1;
    {
        auto source = filterhost::OpenRawSource(path, options);  // closed before the file is removed (Windows)
        source->Skip(3);
        plugin_host::Frame frame(2, 1);
        EXPECT_THROW(source->Read(frame), filterhost::FrameIoError);
    }
    std::filesystem::remove(path);
}

TEST(SequenceName, ReplacesTheNumberPatternOnly) {
    struct Case {
        const char* pattern;
        long long number;
        const char* name;
    };
    const Case cases[] = {
        {"frame%04d.png", 7, "frame0007.png"},
        {"frame%d.png", 1234, "frame1234.png"},
        {"%4d.png", 5, "   5.png"},
        {"f%02d.png", 123, "f123.png"},
        {"f%0032d.png", 1, "f00000000000000000000000000000001.png"},
        // Names without a number pattern are one file's name, kept whole.
        {"100%.png", 3, "100%.png"},
        {"shot%1.png", 0, "shot%1.png"},
        {"a%", 9, "a%"},
        {"plain.png", 9, "plain.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(filterhost::SequenceName(c.pattern, c.number), c.name) << c.pattern;
    EXPECT_EQ(filterhost::KindOf("100%.png"), filterhost::MediaKind::kPng);
}

TEST(SequenceName, RefusesANumberWiderThanFileNamesTake) {
    for (const char* pattern : {"f%033d.png", "f%99999999999999999999d.png", "f%0100d.png"}) {
        try {
            filterhost::SequenceName(pattern, 1);
            ADD_FAILURE() << pattern << " was accepted";
        } catch (const filterhost::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find("at most 32 characters wide"), std::string::npos) << e.what();
        }
    }
}

TEST(SequenceName, PictureSequencesGoToFfmpegWithItsPattern) {
    struct Case {
        const char* name;
        filterhost::MediaKind kind;
        const char* ffmpegPattern;  // "" where the name is no picture sequence
    };
    using filterhost::MediaKind;
    const Case cases[] = {
        {"out/f%04d.jpg", MediaKind::kPictureSequence, "out/f%04d.jpg"},
        {"F%d.TIFF", MediaKind::kPictureSequence, "F%d.TIFF"},
        {"f%02d 100%.webp", MediaKind::kPictureSequence, "f%02d 100%%.webp"},  // a later '%' is a plain one
        {"f%04d.png", MediaKind::kPngSequence, ""},
        {"f%04d.mp4", MediaKind::kVideo, ""},
        {"still.jpg", MediaKind::kVideo, ""},  // one picture: read and written as a one-frame video
        {"100%.bmp", MediaKind::kVideo, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filterhost::KindOf(c.name), c.kind) << c.name;
        if (c.kind == MediaKind::kPictureSequence) {
            EXPECT_EQ(filterhost::FfmpegSequencePattern(c.name), c.ffmpegPattern);
        }
    }
    // ffmpeg pads with zeros only, and a name it would write otherwise is refused.
    EXPECT_THROW(filterhost::FfmpegSequencePattern("f%4d.jpg"), filterhost::UsageError);
}

TEST(DecodePng, NamesAPictureLargerThanTheLimitBeforeDecoding) {
    // Signature and the start of a header chunk declaring 70000 x 70000 pixels; nothing else.
    const std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                              0, 1, 0x11, 0x70, 0, 1, 0x11, 0x70, 8, 6, 0, 0, 0};
    try {
        filterhost::DecodePng(bytes, "big.png", uint64_t{1} << 16);
        ADD_FAILURE() << "decoded";
    } catch (const filterhost::FrameIoError& e) {
        EXPECT_EQ(std::string(e.what()), "big.png: the picture is 70000 x 70000 pixels, larger than filterhost reads "
                                         "(at most 65536 pixels)");
    }
}

TEST(DecodePng, AnEmptyDataChunkChangesNothing) {
    // A picture as filterhost writes it, then an empty IDAT chunk (length 0, its CRC) put
    // before its data: a valid file with the same pixels (the decoder copied the empty chunk
    // to a null pointer).
    plugin_host::Frame picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) picture.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 0x3311 + y * 0x170000);
    const std::string path = (std::filesystem::temp_directory_path() / "frame-inputs-empty-idat.png").string();
    filterhost::WritePng(path, picture, true);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    const unsigned char emptyChunk[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    const size_t afterHeader = 8 + 12 + 13;
    bytes.insert(bytes.begin() + afterHeader, std::begin(emptyChunk), std::end(emptyChunk));
    const plugin_host::Frame decoded = filterhost::DecodePng(bytes, "empty-idat.png");
    ASSERT_EQ(decoded.width(), 5);
    ASSERT_EQ(decoded.height(), 3);
    EXPECT_EQ(decoded.TopDown(), picture.TopDown());

    // The same file cut inside that empty chunk (after its length and type, before its CRC).
    bytes.resize(afterHeader + 9);
    EXPECT_THROW(filterhost::DecodePng(bytes, "cut.png"), filterhost::FrameIoError);
}

TEST(DecodePng, AChunkLongerThanTheFileIsRefusedBeforeDecoding) {
    // Found by fuzzing: a data chunk claiming 1 GiB in a file of a few dozen bytes made the
    // decoder reserve 2 GiB before finding the data missing.
    const std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                              0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 7, 0, 0, 0, 5, 16, 0, 0, 0, 0,
                                              0xFC, 0x61, 0x75, 0x47,
                                              0x40, 0, 0, 0x32, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0x60,
                                              0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    try {
        filterhost::DecodePng(bytes, "claims.png");
        ADD_FAILURE() << "decoded";
    } catch (const filterhost::FrameIoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "claims.png: not a readable PNG file (a chunk of 1073741874 bytes runs past the end of the file)");
    }
}

}  // namespace

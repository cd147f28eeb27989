// The video encoder's arguments: the defaults that fit the codec a user names, and what of
// ffmpeg's stderr counts as a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filterhost/frames/encoder_arguments.h"
#include "filterhost/frames/ffmpeg_messages.h"

namespace {

using Words = std::vector<std::string>;

// Each case gives a file extension, the encoder arguments a user wrote, and the default arguments
// expected to be added to them.
TEST(VideoCodecArguments, DefaultsFitTheNamedCodec) {
    struct Case {
        std::string extension;
        Words encoderArgs;
        Words expected;
    };
    // The avi case names only an audio codec, so it gets only the pixel format. Where -c:v appears
    // twice, the later prores_ks counts and gets nothing. The user's -crf 22 for libx265 replaces
    // the default 18.
    const Case cases[] = {
        // No codec named: the extension's codec, as before.
        {"mp4", {}, {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"}},
        {"webm", {}, {"-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-row-mt", "1", "-pix_fmt", "yuv420p"}},
        {"avi", {"-c:a", "mp3"}, {"-pix_fmt", "yuv420p"}},
        // Named: only what that encoder takes, whatever the extension (the last name counts).
        {"mkv", {"-c:v", "libx264"}, {"-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"}},
        {"mkv", {"-vcodec", "libx265", "-crf", "22"}, {"-preset", "medium", "-crf", "22", "-pix_fmt", "yuv420p"}},
        {"mp4", {"-codec:v", "libsvtav1"}, {"-crf", "30", "-pix_fmt", "yuv420p"}},
        {"mkv", {"-c:v", "libx264", "-c:v", "prores_ks"}, {}},
        {"mov", {"-c:v:0", "mpeg4", "-q:v", "3"}, {}},
    };
    for (const Case& c : cases) {
        // A failure names the extension and the last encoder word, which in most cases is the
        // codec.
        EXPECT_EQ(filterhost::VideoCodecArguments(c.extension, false, filterhost::NamedVideoCodec(c.encoderArgs)), c.expected)
            << c.extension << " " << (c.encoderArgs.empty() ? "" : c.encoderArgs.back());
    }
}

// A 63 x 47 source is odd in both dimensions. The unknown ffv1 gets no pad filter, while libx265
// is padded up to the even 64 x 48.
TEST(VideoCodecArguments, AnUnknownCodecGetsNoEvenSizePadding) {
    filterhost::SinkOptions options;
    options.encoderArgs = {"-c:v", "ffv1"};
    const auto named = filterhost::BuildEncoderCommand("out.mkv", "file:tmp.mkv", 63, 47, options, {}).arguments;
    for (const std::string& word : named) EXPECT_EQ(word.find("pad="), std::string::npos) << word;
    options.encoderArgs = {"-c:v", "libx265"};
    const auto x265 = filterhost::BuildEncoderCommand("out.mkv", "file:tmp.mkv", 63, 47, options, {}).arguments;
    bool padded = false;
    // rfind with position 0 only matches at the start, so this is a prefix test.
    for (const std::string& word : x265) padded |= word.rfind("pad=64:48", 0) == 0;
    EXPECT_TRUE(padded);
}

// Only lines tagged with ffmpeg's own "[error]" count as errors, and they are kept without the
// tag. The x265 warning and the summary line become notes; info lines and the empty line are
// dropped.
TEST(SortFfmpegMessages, OnlyFfmpegsOwnErrorsAreErrors) {
    const std::string text =
        "x265 [info]: HEVC encoder version 3.5\n"
        "x265 [warning]: Too few rows/columns, --wpp disabled\n"
        "Svt[info]: SVT [version]:\tSVT-AV1 Encoder Lib v1.4.1\n"
        "\n"
        "encoded 30 frames in 0.08s (391.86 fps), 5.27 kb/s, Avg QP:31.18\n"
        "[error] Error writing trailer of big.mkv: File too large\n"
        "[libsvtav1 @ 0x5563] [error] Unable to parse option value \"medium\"\n";
    const filterhost::FfmpegMessages messages = filterhost::SortFfmpegMessages(text);
    EXPECT_EQ(messages.errors, (Words{"Error writing trailer of big.mkv: File too large",
                                      "[libsvtav1 @ 0x5563] Unable to parse option value \"medium\""}));
    EXPECT_EQ(messages.notes, (Words{"x265 [warning]: Too few rows/columns, --wpp disabled",
                                     "encoded 30 frames in 0.08s (391.86 fps), 5.27 kb/s, Avg QP:31.18"}));
    // A line ending in CRLF that carries only information yields no errors.
    EXPECT_TRUE(filterhost::SortFfmpegMessages("x265 [info]: only this\r\n").errors.empty());
    // JoinLast with a count of 1 gives the last error alone.
    EXPECT_EQ(filterhost::JoinLast(messages.errors, 1), "[libsvtav1 @ 0x5563] Unable to parse option value \"medium\"");
}

}  // namespace

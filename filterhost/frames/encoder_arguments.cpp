#include "filterhost/frames/encoder_arguments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "filterhost/frames/ffmpeg_messages.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/video_facts.h"
#include "filterhost/system/errors.h"

namespace filterhost {
namespace {

enum class Container { kMp4, kMatroska, kWebm, kOther };

Container ContainerOf(const std::string& extension) {
    if (OneOf(extension, {"mp4", "mov", "m4v"})) return Container::kMp4;
    if (extension == "mkv") return Container::kMatroska;
    if (extension == "webm") return Container::kWebm;
    return Container::kOther;
}

bool IsTextSubtitle(const std::string& codec) {
    return OneOf(codec, {"subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text"});
}

// What becomes of one sound or subtitle stream in `container`: "copy", an encoder's name, or
// "" when the container can hold no stream of its kind.
std::string StreamCodec(Container container, const OtherStream& stream) {
    const std::string& codec = stream.codec;
    if (stream.type == "audio") {
        switch (container) {
            case Container::kMp4:
                return OneOf(codec, {"aac", "mp3", "ac3", "eac3", "alac", "opus", "mp2"}) ? "copy" : "aac";
            case Container::kMatroska:
                return "copy";  // Matroska holds every sound codec ffmpeg decodes into it
            case Container::kWebm:
                return OneOf(codec, {"opus", "vorbis"}) ? "copy" : "libopus";
            case Container::kOther:
                return "default";
        }
    }
    switch (container) {
        case Container::kMp4:
            if (codec == "mov_text") return "copy";
            return IsTextSubtitle(codec) ? "mov_text" : "";
        case Container::kMatroska:
            if (OneOf(codec, {"subrip", "ass", "ssa", "webvtt", "hdmv_pgs_subtitle", "dvd_subtitle", "dvb_subtitle"}))
                return "copy";
            return IsTextSubtitle(codec) ? "srt" : "";
        case Container::kWebm:
            if (codec == "webvtt") return "copy";
            return IsTextSubtitle(codec) ? "webvtt" : "";
        case Container::kOther:
            return "";
    }
    return "";
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string ShownCodec(const std::string& encoder) {
    if (encoder == "libopus") return "Opus";
    if (encoder == "srt") return "SubRip";
    if (encoder == "default") return "the container's usual codec";
    return Upper(encoder);
}

// The -map and codec arguments for the streams input (input 1), with notes on what changes.
void AddOtherStreams(EncoderCommand& command, Container container, const SinkOptions& options) {
    const VideoFacts& facts = *options.streams.facts;
    std::vector<std::string> converted, dropped;
    int index[2] = {0, 0};  // audio, subtitle: the stream's number among those of its kind
    for (const OtherStream& stream : facts.others) {
        const bool audio = stream.type == "audio";
        const std::string kind = audio ? "a" : "s";
        const int number = index[audio ? 0 : 1]++;
        const std::string specifier = kind + ":" + std::to_string(number);
        const std::string what = (audio ? "sound " : "subtitles ") + std::to_string(number + 1) + " (" + stream.codec + ")";
        if (audio ? !options.streams.audio : !options.streams.subtitles) continue;
        const std::string codec = StreamCodec(container, stream);
        if (codec.empty()) {
            dropped.push_back(what);
            continue;
        }
        command.arguments.insert(command.arguments.end(), {"-map", "1:" + specifier});
        if (codec != "default") command.arguments.insert(command.arguments.end(), {"-c:" + specifier, codec});
        if (codec != "copy") converted.push_back(what + " as " + ShownCodec(codec));
    }
    if (!converted.empty()) {
        std::string note = "the container cannot hold the input's codec: converting ";
        for (size_t i = 0; i < converted.size(); ++i) note += (i ? ", " : "") + converted[i];
        command.notes.push_back(note);
    }
    if (!dropped.empty()) {
        std::string note = "the container cannot hold ";
        for (size_t i = 0; i < dropped.size(); ++i) note += (i ? ", " : "") + dropped[i];
        command.notes.push_back(note + ": left out (use .mkv to keep them)");
    }
}

// ffprobe names a few transfers otherwise than ffmpeg's -color_trc takes them.
std::string TransferOptionName(const std::string& transfer) {
    if (transfer == "bt470bg") return "gamma28";
    if (transfer == "bt470m") return "gamma22";
    if (transfer == "log100") return "log";
    if (transfer == "log316") return "log_sqrt";
    if (transfer == "bt1361e") return "bt1361";
    return transfer;
}

}  // namespace

bool KeepsFrameTimes(const std::string& path) { return LowerExtension(path) != "avi"; }

std::string NamedVideoCodec(const std::vector<std::string>& encoderArgs) {
    std::string named;
    for (size_t i = 0; i + 1 < encoderArgs.size(); ++i)
        if (OneOf(encoderArgs[i], {"-c:v", "-codec:v", "-vcodec", "-c:v:0", "-codec:v:0"})) named = encoderArgs[i + 1];
    return named;  // the last one given, as ffmpeg takes it
}

std::vector<std::string> EncoderDefaults(const std::string& encoder) {
    // Constant quality on each encoder's own scale, about what CRF 18 gives with x264.
    if (encoder == "libx264") return {"-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"};
    if (encoder == "libx265") return {"-preset", "medium", "-crf", "22", "-pix_fmt", "yuv420p"};
    if (encoder == "libsvtav1") return {"-crf", "30", "-pix_fmt", "yuv420p"};
    if (encoder == "libaom-av1") return {"-crf", "30", "-b:v", "0", "-pix_fmt", "yuv420p"};
    if (encoder == "libvpx-vp9") return {"-crf", "32", "-b:v", "0", "-row-mt", "1", "-pix_fmt", "yuv420p"};
    return {};  // an encoder we know nothing of keeps its own defaults, its pixel format included
}

std::vector<std::string> VideoCodecArguments(const std::string& extension, bool lossless, const std::string& namedCodec) {
    const bool matroskaLike = extension == "mkv" || extension == "avi" || extension == "nut";
    const bool mp4Like = ContainerOf(extension) == Container::kMp4;
    if (lossless) {
        if (matroskaLike) return {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgra"};
        if (mp4Like) return {"-c:v", "libx264rgb", "-qp", "0", "-pix_fmt", "bgr0"};
        throw UsageError("--lossless: no lossless codec chosen for ." + extension +
                         " files; use .mkv (FFV1) or .mp4 (H.264 RGB), or --encoder-args");
    }
    // The user's codec (given later, in --encoder-args) gets the defaults that fit it only.
    if (!namedCodec.empty()) return EncoderDefaults(namedCodec);
    std::string encoder;
    if (mp4Like || extension == "mkv") encoder = "libx264";
    if (extension == "webm") encoder = "libvpx-vp9";
    if (encoder.empty()) return {"-pix_fmt", "yuv420p"};  // ffmpeg's codec for the container, in the format players expect
    std::vector<std::string> arguments{"-c:v", encoder};
    const std::vector<std::string> defaults = EncoderDefaults(encoder);
    arguments.insert(arguments.end(), defaults.begin(), defaults.end());
    return arguments;
}

EncoderCommand BuildEncoderCommand(const std::string& path, const std::string& writeUrl, int width, int height,
                                   const SinkOptions& options, const std::vector<std::string>& pipeInput) {
    const std::string extension = LowerExtension(path);
    const Container container = ContainerOf(extension);
    EncoderCommand command;
    std::vector<std::string>& a = command.arguments;
    a = {"ffmpeg", "-loglevel", kFfmpegLogLevel, "-nostdin"};
    a.insert(a.end(), pipeInput.begin(), pipeInput.end());
    a.insert(a.end(), {"-i", "-"});
    const StreamsSource& streams = options.streams;
    // A file with nothing but its video is not opened twice (nor a damaged one reported twice).
    const bool withStreams = streams.facts != nullptr && streams.facts->HasMoreThanVideo();
    if (withStreams) {
        // The stretch the frames cover, from the same file: ffmpeg counts both inputs from their start.
        if (streams.startSeconds >= 0) {
            char start[32];
            std::snprintf(start, sizeof start, "%.6f", streams.startSeconds);
            a.insert(a.end(), {"-ss", start, "-seek_timestamp", "1"});
        }
        if (streams.durationSeconds > 0) {
            char duration[32];
            std::snprintf(duration, sizeof duration, "%.6f", streams.durationSeconds);
            a.insert(a.end(), {"-t", duration});
        }
        a.insert(a.end(), {"-i", "file:" + streams.path});
    }
    a.insert(a.end(), {"-map", "0:v:0"});
    const std::vector<std::string> codec =
        VideoCodecArguments(extension, options.lossless, NamedVideoCodec(options.encoderArgs));
    a.insert(a.end(), codec.begin(), codec.end());

    // The frames are 8-bit RGB: back to YUV with the matrix and range they were read with,
    // and the colour description of the input written, so players show the colours it had.
    std::string filters;
    const bool yuv = !options.lossless;
    const bool chroma420 = std::find(codec.begin(), codec.end(), "yuv420p") != codec.end();
    if (chroma420 && (width % 2 != 0 || height % 2 != 0)) {
        // 4:2:0 needs even sizes: the last column or row is repeated once, so the frame shown
        // is the filtered one with an edge one pixel wider.
        filters += "pad=" + std::to_string(width + width % 2) + ":" + std::to_string(height + height % 2) +
                   ",fillborders=right=" + std::to_string(width % 2) + ":bottom=" + std::to_string(height % 2) +
                   ":mode=smear,";
        command.notes.push_back(std::to_string(width) + "x" + std::to_string(height) +
                                " frames are written as " + std::to_string(width + width % 2) + "x" +
                                std::to_string(height + height % 2) +
                                " (4:2:0 video needs even sizes; the last column or row is repeated)");
    }
    if (options.colour) {
        const VideoColour& colour = *options.colour;
        const bool hdr = colour.transfer == "smpte2084" || colour.transfer == "arib-std-b67";
        if (colour.bitsPerSample > 8 || hdr)
            command.notes.push_back("the input has " + std::to_string(colour.bitsPerSample) + "-bit samples" +
                                    (hdr ? " (HDR, " + colour.transfer + ")" : std::string()) +
                                    "; the filters work on 8-bit RGB, so the output is 8-bit" +
                                    (hdr ? " with the same HDR coding (not tone-mapped)" : std::string()));
        if (yuv) {
            filters += "scale=out_color_matrix=" + ScalerMatrixName(colour.matrix) + ":out_range=" + colour.range + ",";
            a.insert(a.end(), {"-colorspace", colour.matrix, "-color_range", colour.range});
        }
        a.insert(a.end(), {"-color_primaries", colour.primaries, "-color_trc", TransferOptionName(colour.transfer)});
    }
    if (!options.sampleAspect.empty()) {
        std::string sar = options.sampleAspect;
        for (char& c : sar)
            if (c == ':') c = '/';
        filters += "setsar=" + sar + ",";
    }
    if (!filters.empty()) {
        filters.pop_back();
        a.insert(a.end(), {"-vf", filters});
    }
    if (withStreams) {
        AddOtherStreams(command, container, options);
        // Chapters and the file's own tags (title...); the video stream's tags stay the encoder's.
        a.insert(a.end(), {"-map_chapters", "1", "-map_metadata", "1"});
        // Copied packets before the stretch's start (back to the seek point ffmpeg found) stay out.
        if (streams.startSeconds >= 0) a.insert(a.end(), {"-copypriorss", "0"});
    }
    a.insert(a.end(), options.encoderArgs.begin(), options.encoderArgs.end());
    a.insert(a.end(), {"-y", writeUrl});
    return command;
}

}  // namespace filterhost

// Video files through the ffmpeg and ffprobe programs: ffprobe for size, rate and
// frame count, ffmpeg decoding to and encoding from raw bgra frames over pipes.
// Frames from the middle of a video start at a seek point where that is exact
// (seek_plan.h), else decoding runs from the start.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "filterhost/frames/seek_plan.h"
#include "filterhost/system/child_process.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/platform_text.h"

namespace filterhost {
namespace {

// Starts ffmpeg or ffprobe for the video `path`; a failure to start names the file.
std::unique_ptr<ChildProcess> StartTool(const std::string& path, const std::vector<std::string>& arguments,
                                        ChildProcess::Pipe pipe) {
    try {
        return std::make_unique<ChildProcess>(arguments, pipe, kVideoToolsHint);
    } catch (const FrameIoError& e) {
        throw FrameIoError(path + ": " + e.what());
    }
}

// A file name as ffmpeg and ffprobe take it: "file:" first, so that a colon in the name
// ("take 12:30.mp4") is not read as a protocol.
std::string FileUrl(const std::string& path) { return "file:" + path; }

std::map<std::string, std::string> ParseKeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        values.emplace(line.substr(0, equals), value);  // the first stream's values
    }
    return values;
}

bool UsableRate(const std::string& rate) { return !rate.empty() && rate != "0/0" && rate.find("N/A") == std::string::npos; }

bool IsCount(const std::string& text) { return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])); }

// Containers whose index ffmpeg seeks in to the frame; others (MPEG-TS, raw streams)
// seek by byte position and miss frames.
bool HasExactSeekIndex(const std::string& formatName) {
    return formatName.rfind("mov,mp4", 0) == 0 || formatName.rfind("matroska", 0) == 0;
}

class VideoSource final : public FrameSource {
public:
    VideoSource(const std::string& path, const SourceOptions& options) : path_(path) {
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
        } else {
            throw FrameIoError(path + ": " + std::strerror(errno));
        }
        Probe();
        if (frameCount_ < 0 && options.needFrameCount) CountPackets();
        if (options.firstFrame == 0) StartDecoder("");
    }

    bool Read(plugin_host::Frame& frame) override {
        if (stopped_) return false;
        if (!decoder_) StartDecoder("");
        if (pending_) {
            frame = *pending_;
            pending_.reset();
            return true;
        }
        bool got = false;
        try {
            got = ReadRawFrame(decoder_->fd(), frame);
        } catch (const FrameIoError& e) {
            Failed(e.what());
        }
        if (!got) {
            const int status = decoder_->Wait();
            if (status != 0) Failed("ffmpeg failed while decoding (exit status " + std::to_string(status) + ")");
            // ffmpeg runs at -v error and still ends with 0 on a damaged file (a truncated
            // one, broken packets): any message of it means frames may be missing or wrong.
            if (!decoder_->ErrorTail().empty()) Failed("damaged input, ffmpeg reported errors while decoding");
            stopped_ = true;
        }
        return got;
    }

    // Before the first frame is read, a seek point replaces decoding the frames skipped.
    void Skip(long long count) override {
        if (decoder_ || stopped_ || count <= 0) return FrameSource::Skip(count);
        std::string why;
        const std::string seconds = SeekPoint(count, why);
        if (!seconds.empty() && StartAt(seconds, why)) return;
        if (!why.empty())
            std::fprintf(stderr, "filterhost: %s: no exact seek in this file (%s); decoding from the start\n", path_.c_str(),
                         why.c_str());
        StartDecoder("");
        FrameSource::Skip(count);
    }

    void StopEarly() override {
        stopped_ = true;
        if (decoder_) decoder_->Terminate();
    }

private:
    // `seekSeconds`: "" from the start, else ffmpeg's accurate seek to that presentation time
    // (absolute, not counted from the file's start time): the first frame out is the first
    // frame shown at or after it.
    void StartDecoder(const std::string& seekSeconds) {
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-nostdin", "-noautorotate"};
        if (!seekSeconds.empty()) arguments.insert(arguments.end(), {"-ss", seekSeconds, "-seek_timestamp", "1"});
        arguments.insert(arguments.end(), {"-i", FileUrl(path_), "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                                           "rawvideo", "-pix_fmt", "bgra", "-"});
        decoder_ = StartTool(path_, arguments, ChildProcess::Pipe::kFromStdout);
    }

    // Starts decoding at `seconds` and reads the first frame. A decoder that reports errors by
    // then (a key frame that still needs earlier frames, as an H.264 I-frame of an open GOP
    // does) may give wrong frames: false, with `why` said, and decoding starts anew.
    bool StartAt(const std::string& seconds, std::string& why) {
        StartDecoder(seconds);
        plugin_host::Frame first(width_, height_);
        bool got = false;
        try {
            got = ReadRawFrame(decoder_->fd(), first);
        } catch (const FrameIoError&) {
        }
        if (got && decoder_->ErrorTail().empty()) {
            pending_ = std::make_unique<plugin_host::Frame>(std::move(first));
            return true;
        }
        decoder_->Terminate();
        decoder_.reset();
        why = got ? "the decoder reported errors after the seek point" : "no frame after the seek point";
        return false;
    }

    // The seek time that makes frame `first` the first one out, from the packets up to it
    // (demuxed only). Empty, with `why` said, where no exact seek is known; empty with `why`
    // empty when the video has no frame `first`.
    std::string SeekPoint(long long first, std::string& why) {
        if (!HasExactSeekIndex(formatName_)) {
            why = formatName_.empty() ? "unknown container" : "no frame index in " + formatName_ + " files";
            return "";
        }
        const auto probe = StartTool(path_, {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "packet=pts,dts,flags", "-of", "compact=p=0", FileUrl(path_)},
                                     ChildProcess::Pipe::kFromStdout);
        SeekPlanner planner(first);
        std::string text;
        size_t start = 0;
        bool planned = false;
        while (!planned && probe->ReadSome(text)) {
            for (size_t end; !planned && (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
                VideoPacket packet;
                if (ParsePacketLine(text.substr(start, end - start), packet)) planned = planner.Add(packet);
            }
            text.erase(0, start);
            start = 0;
        }
        if (planned) {
            probe->Terminate();  // the rest of the file is not needed
        } else if (probe->Wait() != 0) {
            why = "ffprobe could not list its packets";
            return "";
        } else {
            planner.End();
        }
        why = planner.refusal();
        if (!planner.exact()) return "";
        const std::string seconds = SeekSeconds(planner.ptsBefore(), planner.ptsAt(), timeBaseNum_, timeBaseDen_);
        if (seconds.empty()) why = "frames closer in time than a microsecond";
        return seconds;
    }

    void Probe() {
        const auto probe = StartTool(path_, {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height,r_frame_rate,avg_frame_rate,nb_frames,time_base:format=format_name", "-of",
                            "default=noprint_wrappers=1", FileUrl(path_)},
                                     ChildProcess::Pipe::kFromStdout);
        const std::string text = probe->ReadAll();
        const int status = probe->Wait();
        if (status != 0) {
            const std::string tail = probe->ErrorTail();
            throw FrameIoError(path_ + ": not a readable video" + (tail.empty() ? "" : " (ffprobe: " + tail + ")"));
        }
        const auto values = ParseKeyValues(text);
        const auto width = values.find("width"), height = values.find("height");
        if (width == values.end() || height == values.end())
            throw FrameIoError(path_ + ": no video stream in this file");
        width_ = std::atoi(width->second.c_str());
        height_ = std::atoi(height->second.c_str());
        if (width_ <= 0 || height_ <= 0) throw FrameIoError(path_ + ": the video stream has no usable size");
        // The count the container records; 0 means unknown in some of them.
        const auto frames = values.find("nb_frames");
        if (frames != values.end() && IsCount(frames->second) && std::atoll(frames->second.c_str()) > 0)
            frameCount_ = std::atoll(frames->second.c_str());
        const auto timeBase = values.find("time_base");
        if (timeBase != values.end())
            std::sscanf(timeBase->second.c_str(), "%lld/%lld", &timeBaseNum_, &timeBaseDen_);
        const auto format = values.find("format_name");
        if (format != values.end()) formatName_ = format->second;
        for (const char* key : {"r_frame_rate", "avg_frame_rate"}) {
            const auto rate = values.find(key);
            if (rate != values.end() && UsableRate(rate->second)) {
                rate_ = rate->second;
                break;
            }
        }
    }

    // Where the container records no count: every packet read (the whole file, not decoded).
    void CountPackets() {
        const auto probe = StartTool(path_, {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                             "-show_entries", "stream=nb_read_packets", "-of", "default=noprint_wrappers=1",
                                             FileUrl(path_)},
                                     ChildProcess::Pipe::kFromStdout);
        const std::string text = probe->ReadAll();
        if (probe->Wait() != 0) return;  // Probe() read the file: the count stays unknown
        const auto values = ParseKeyValues(text);
        const auto packets = values.find("nb_read_packets");
        if (packets != values.end() && IsCount(packets->second)) frameCount_ = std::atoll(packets->second.c_str());
    }

    [[noreturn]] void Failed(const std::string& what) {
        decoder_->Terminate();
        const std::string tail = decoder_->ErrorTail();
        throw FrameIoError(path_ + ": " + what + (tail.empty() ? "" : ": " + tail));
    }

    std::string path_;
    std::string formatName_;
    long long timeBaseNum_ = 0, timeBaseDen_ = 0;
    std::unique_ptr<ChildProcess> decoder_;  // from the start at once, else by Skip (or Read)
    std::unique_ptr<plugin_host::Frame> pending_;          // the first frame after a seek, read to check it
    bool stopped_ = false;
};

/// The codec arguments for a file of this extension.
std::vector<std::string> CodecArguments(const std::string& path, int width, int height, bool lossless) {
    const std::string extension = LowerExtension(path);
    const bool matroskaLike = extension == "mkv" || extension == "avi" || extension == "nut";
    const bool mp4Like = extension == "mp4" || extension == "mov" || extension == "m4v";
    if (lossless) {
        if (matroskaLike) return {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgra"};
        if (mp4Like) return {"-c:v", "libx264rgb", "-qp", "0", "-pix_fmt", "bgr0"};
        throw UsageError("--lossless: no lossless codec chosen for ." + extension +
                         " files; use .mkv (FFV1) or .mp4 (H.264 RGB), or --encoder-args");
    }
    // 4:2:0 needs even sizes; other sizes keep full colour resolution.
    const char* format = width % 2 == 0 && height % 2 == 0 ? "yuv420p" : "yuv444p";
    if (mp4Like || extension == "mkv") return {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", format};
    if (extension == "webm") return {"-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-row-mt", "1", "-pix_fmt", format};
    return {};  // ffmpeg's default for the container
}

class VideoSink final : public FrameSink {
public:
    VideoSink(const std::string& path, int width, int height, const SinkOptions& options)
        : path_(path), output_(path) {
        // Our own check first, so an unwritable place gets a plain message rather than ffmpeg's.
        if (std::FILE* f = std::fopen(output_.temporaryPath().c_str(), "wb")) {
            std::fclose(f);
        } else {
            throw FrameIoError(path + ": cannot create (" + std::strerror(errno) + ")");
        }
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra",
                                           "-s", std::to_string(width) + "x" + std::to_string(height), "-nostdin",
                                           "-framerate", options.rate, "-i", "-"};
        for (const std::string& a : CodecArguments(path, width, height, options.lossless)) arguments.push_back(a);
        for (const std::string& a : options.encoderArgs) arguments.push_back(a);
        arguments.insert(arguments.end(), {"-y", FileUrl(output_.temporaryPath())});
        encoder_ = StartTool(path, arguments, ChildProcess::Pipe::kToStdin);
    }

    void Write(const plugin_host::Frame& frame) override {
        try {
            WriteRawFrame(encoder_->fd(), frame);
        } catch (const FrameIoError&) {
            Failed();  // a closed pipe: the encoder stopped, and says why
        }
    }

    void Finish() override {
        // ffmpeg ends with 0 also when it could not finish the file (a full disk: "Error writing
        // trailer"); at -v error any message of it means the file may be damaged.
        if (encoder_->Wait() != 0 || !encoder_->ErrorTail().empty()) Failed();
        output_.Commit();
    }

private:
    [[noreturn]] void Failed() {
        const int status = encoder_->Wait();
        const std::string tail = encoder_->ErrorTail();
        throw FrameIoError(path_ + ": ffmpeg failed while encoding (exit status " + std::to_string(status) + ")" +
                           (tail.empty() ? "" : ": " + tail));
    }

    std::string path_;
    OutputFile output_;                      // removed after the encoder has ended (members end in reverse order)
    std::unique_ptr<ChildProcess> encoder_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path, const SourceOptions& options) {
    return std::make_unique<VideoSource>(path, options);
}

std::unique_ptr<FrameSink> CreateVideoSink(const std::string& path, int width, int height, const SinkOptions& options) {
    return std::make_unique<VideoSink>(path, width, height, options);
}

}  // namespace filterhost

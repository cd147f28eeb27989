// Video files through the ffmpeg and ffprobe programs: ffprobe for the facts a run keeps
// (video_facts.h), ffmpeg decoding to raw bgra frames, turned upright and read with the
// input's colour matrix, and encoding them with their times (timed_frames.h) beside the
// input's other streams (encoder_arguments.h).
// Frames from the middle of a video start at a seek point where that is exact
// (seek_plan.h), else decoding runs from the start.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "filterhost/frames/encoder_arguments.h"
#include "filterhost/frames/ffmpeg_messages.h"
#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "filterhost/frames/seek_plan.h"
#include "filterhost/frames/timed_frames.h"
#include "filterhost/frames/video_facts.h"
#include "filterhost/system/child_process.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/platform_text.h"
#include "plugin_host/system/file_names.h"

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

bool IsCount(const std::string& text) { return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])); }

// Containers whose index ffmpeg seeks in to the frame; others (MPEG-TS, raw streams)
// seek by byte position and miss frames.
bool HasExactSeekIndex(const std::string& formatName) {
    return formatName.rfind("mov,mp4", 0) == 0 || formatName.rfind("matroska", 0) == 0;
}

class VideoSource final : public FrameSource {
public:
    VideoSource(const std::string& path, const SourceOptions& options) : path_(path), strict_(options.strict) {
        if (std::FILE* f = plugin_host::OpenNamedFile(path, "rb")) {
            std::fclose(f);
        } else {
            throw FrameIoError(path + ": " + std::strerror(errno));
        }
        Probe();
        if (frameCount_ < 0 && options.needFrameCount) CountPackets();
        const VideoColour colour = EffectiveColour(*facts_);
        // Read with the matrix and range the file has (or players assume), written back with the same.
        readColour_ = "scale=in_color_matrix=" + ScalerMatrixName(colour.matrix) + ":in_range=" + colour.range;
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
            // one, a recording cut inside a group of pictures): its messages mean frames are
            // missing or wrong. As ffmpeg does, the frames it decoded are run, with a warning.
            if (!decoder_->ErrorTail().empty()) {
                if (strict_) Failed("damaged input, ffmpeg reported errors while decoding (--strict)");
                if (decoded_ == 0) Failed("damaged input, ffmpeg decoded no frame");
                WarnDamaged();
            }
            stopped_ = true;
        } else {
            ++decoded_;
        }
        return got;
    }

    // Before the first frame is read, a seek point replaces decoding the frames skipped.
    void Skip(long long count) override {
        if (decoder_ || stopped_ || count <= 0) return FrameSource::Skip(count);
        std::string why;
        const std::string seconds = SeekPoint(count, why);
        if (!seconds.empty() && StartAt(seconds, count, why)) return;
        if (!why.empty())
            std::fprintf(stderr, "filterhost: %s: no exact seek in this file (%s); decoding from the start\n", path_.c_str(),
                         why.c_str());
        StartDecoder("");
        FrameSource::Skip(count);
    }

    FrameTimes Times() override { return ProbeFrameTimes(path_); }

    void StopEarly() override {
        stopped_ = true;
        if (decoder_) decoder_->Terminate();
    }

private:
    // `seekSeconds`: "" from the start, else ffmpeg's accurate seek to that presentation time
    // (absolute, not counted from the file's start time): the first frame out is the first
    // frame shown at or after it.
    void StartDecoder(const std::string& seekSeconds) {
        // Frames come turned as the file says they are shown (ffmpeg's autorotation), so the
        // filters see and place things as the viewer does.
        decoded_ = 0;
        firstDecoded_ = 0;
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-nostdin"};
        if (!seekSeconds.empty()) arguments.insert(arguments.end(), {"-ss", seekSeconds, "-seek_timestamp", "1"});
        arguments.insert(arguments.end(), {"-i", FileUrl(path_), "-map", "0:v:0", "-fps_mode", "passthrough",
                                           // the file's own time base: frames of different rates never share a time
                                           "-enc_time_base:v", "-1", "-vf",
                                           readColour_, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
        decoder_ = StartTool(path_, arguments, ChildProcess::Pipe::kFromStdout);
    }

    // Starts decoding at `seconds` and reads the first frame. A decoder that reports errors by
    // then (a key frame that still needs earlier frames, as an H.264 I-frame of an open GOP
    // does) may give wrong frames: false, with `why` said, and decoding starts anew.
    bool StartAt(const std::string& seconds, long long startFrame, std::string& why) {
        StartDecoder(seconds);
        plugin_host::Frame first(width_, height_);
        bool got = false;
        try {
            got = ReadRawFrame(decoder_->fd(), first);
        } catch (const FrameIoError&) {
        }
        if (got && decoder_->ErrorTail().empty()) {
            pending_ = std::make_unique<plugin_host::Frame>(std::move(first));
            decoded_ = 1;
            firstDecoded_ = startFrame;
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
        auto facts = std::make_shared<VideoFacts>(ProbeVideoFacts(path_));
        width_ = facts->width;
        height_ = facts->height;
        frameCount_ = facts->frameCount;
        timeBaseNum_ = facts->timeBaseNum;
        timeBaseDen_ = facts->timeBaseDen;
        formatName_ = facts->formatName;
        if (!facts->rate.empty()) rate_ = facts->rate;
        facts_ = std::move(facts);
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

    // Once, at the end of a damaged input: how many frames were lost, where the count is known.
    void WarnDamaged() {
        const long long lost = frameCount_ - (firstDecoded_ + decoded_);
        const std::string count = frameCount_ >= 0 && lost > 0
                                      ? std::to_string(lost) + " of " + std::to_string(frameCount_) + " frames lost"
                                      : "frames may be missing or wrong";
        std::fprintf(stderr, "filterhost: %s: warning: damaged input, ffmpeg reported errors while decoding (%s); "
                             "the frames it decoded were run (--strict fails instead): %s\n",
                     path_.c_str(), count.c_str(), decoder_->ErrorTail().c_str());
    }

    [[noreturn]] void Failed(const std::string& what) {
        decoder_->Terminate();
        const std::string tail = decoder_->ErrorTail();
        throw FrameIoError(path_ + ": " + what + (tail.empty() ? "" : ": " + tail));
    }

    std::string path_;
    std::string formatName_;
    std::string readColour_;  // the decoder's conversion to bgra
    long long timeBaseNum_ = 0, timeBaseDen_ = 0;
    std::unique_ptr<ChildProcess> decoder_;  // from the start at once, else by Skip (or Read)
    std::unique_ptr<plugin_host::Frame> pending_;          // the first frame after a seek, read to check it
    bool stopped_ = false;
    bool strict_ = false;          // --strict: decoding errors fail the run
    long long decoded_ = 0;        // frames the running decoder gave
    long long firstDecoded_ = 0;   // the input frame it started at
};

// The frames' time base: the input's own, or one frame at the rate ("25", "30000/1001", "29.97").
void FrameTimeBase(const SinkOptions& options, long long& num, long long& den) {
    num = options.timing.timeBaseNum;
    den = options.timing.timeBaseDen;
    if (options.timing.pts.empty()) {
        if (std::sscanf(options.rate.c_str(), "%lld/%lld", &den, &num) < 2) num = 1;
        if (options.rate.find('.') != std::string::npos) {
            den = static_cast<long long>(std::atof(options.rate.c_str()) * 1000 + 0.5);
            num = 1000;
        }
    }
    if (num <= 0 || den <= 0) num = 1, den = 25;
}

class VideoSink final : public FrameSink {
public:
    VideoSink(const std::string& path, int width, int height, const SinkOptions& options)
        : path_(path), output_(path) {
        // Our own check first, so an unwritable place gets a plain message rather than ffmpeg's.
        if (std::FILE* f = plugin_host::OpenNamedFile(output_.temporaryPath(), "wb")) {
            std::fclose(f);
        } else {
            throw FrameIoError(path + ": cannot create (" + std::strerror(errno) + ")");
        }
        long long num = 0, den = 0;
        FrameTimeBase(options, num, den);
        nanosecondsPerTick_ = 1e9L * num / den;
        std::vector<std::string> pipeInput{"-f", "matroska"};
        if (options.timing.startSeconds > 0) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "%.6f", options.timing.startSeconds);
            pipeInput.insert(pipeInput.end(), {"-itsoffset", offset});
        }
        const std::string timeBase = std::to_string(num) + "/" + std::to_string(den);
        SinkOptions encoderOptions = options;
        encoderOptions.encoderArgs = {"-fps_mode", "passthrough", "-enc_time_base:v", timeBase};
        if (!KeepsFrameTimes(path)) encoderOptions.encoderArgs = {"-r", options.rate};  // one rate: the input's
        encoderOptions.encoderArgs.insert(encoderOptions.encoderArgs.end(), options.encoderArgs.begin(), options.encoderArgs.end());
        const EncoderCommand command =
            BuildEncoderCommand(path, FileUrl(output_.temporaryPath()), width, height, encoderOptions, pipeInput);
        for (const std::string& note : command.notes) std::fprintf(stderr, "filterhost: %s: %s\n", path.c_str(), note.c_str());
        const std::vector<std::string>& arguments = command.arguments;
        timing_ = options.timing;
        encoder_ = StartTool(path, arguments, ChildProcess::Pipe::kToStdin);
        header_ = TimedFramesHeader(width, height);
    }

    void Write(const plugin_host::Frame& frame) override {
        try {
            if (!header_.empty()) WriteBytes(encoder_->fd(), header_);
            header_.clear();
            // Frame i at its own time (constant rate: tick i), shown until the next one.
            const std::vector<long long>& pts = timing_.pts;
            const size_t i = static_cast<size_t>(written_++);
            long long at = static_cast<long long>(i), duration = 1;
            if (!pts.empty()) {
                const long long lastGap = pts.size() > 1 ? pts.back() - pts[pts.size() - 2] : timing_.lastDuration;
                at = i < pts.size() ? pts[i] : pts.back() + static_cast<long long>(i + 1 - pts.size()) * lastGap;
                duration = i + 1 < pts.size() ? pts[i + 1] - pts[i] : timing_.lastDuration > 0 ? timing_.lastDuration : lastGap;
            }
            WriteTimedFrame(encoder_->fd(), frame, Nanoseconds(at), Nanoseconds(duration));
        } catch (const FrameIoError&) {
            Failed();  // a closed pipe: the encoder stopped, and says why
        }
    }

    void Finish() override {
        if (!header_.empty()) {
            try {
                WriteBytes(encoder_->fd(), header_);
            } catch (const FrameIoError&) {
                Failed();
            }
        }
        // Success is ffmpeg's exit status, but it ends with 0 also when it could not finish the
        // file (a full disk: "Error writing trailer"), which it reports as an error of its own.
        // What an encoder library prints by itself (x265's summary) is no failure: a note.
        const int status = encoder_->Wait();
        const FfmpegMessages messages = SortFfmpegMessages(encoder_->ErrorText());
        if (status != 0 || !messages.errors.empty()) Failed();
        for (const std::string& note : messages.notes)
            std::fprintf(stderr, "filterhost: %s: encoder: %s\n", path_.c_str(), note.c_str());
        // Without frames ffmpeg still writes a container with no stream; --encoder-args can send
        // the frames elsewhere (-f null) and leave the file empty. Neither is a video.
        if (written_ == 0) throw FrameIoError(path_ + ": no frame to write (the input had none)");
        std::error_code error;
        if (!IsDevice(path_) && std::filesystem::file_size(plugin_host::PathOf(output_.temporaryPath()), error) == 0 && !error)
            throw FrameIoError(path_ + ": ffmpeg wrote nothing to the file (see --encoder-args)");
        output_.Commit();
    }

private:
    uint64_t Nanoseconds(long long ticks) const {
        return ticks <= 0 ? 0 : static_cast<uint64_t>(static_cast<long double>(ticks) * nanosecondsPerTick_ + 0.5L);
    }

    [[noreturn]] void Failed() {
        const int status = encoder_->Wait();
        const FfmpegMessages messages = SortFfmpegMessages(encoder_->ErrorText());
        const std::string tail = messages.errors.empty() ? encoder_->ErrorTail() : JoinLast(messages.errors, 3);
        throw FrameIoError(path_ + ": ffmpeg failed while encoding (exit status " + std::to_string(status) + ")" +
                           (tail.empty() ? "" : ": " + tail));
    }

    std::string path_;
    FrameTiming timing_;
    long double nanosecondsPerTick_ = 0;
    std::string header_;  // written before the first frame
    long long written_ = 0;  // frames handed to the encoder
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

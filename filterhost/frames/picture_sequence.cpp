// Picture sequences in formats other than PNG ("frame%04d.jpg", .tif, .webp ...), through
// ffmpeg's image2 reader and writer with raw bgra pipes. Read as PNG sequences are: from the
// first of the numbers 0 to 4 that exists until a number is missing; written from 0, every
// file under a temporary name (extension last, so ffmpeg picks the encoder from it) and
// renamed only when all are written.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "filterhost/frames/video_facts.h"
#include "filterhost/system/child_process.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/files.h"
#include "filterhost/system/platform_text.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

// "file:" first, so that a colon in the name is not read as a protocol.
std::string FfmpegUrl(const std::string& pattern) { return "file:" + FfmpegSequencePattern(pattern); }

std::unique_ptr<ChildProcess> StartFfmpeg(const std::string& path, const std::vector<std::string>& arguments,
                                          ChildProcess::Pipe pipe) {
    try {
        return std::make_unique<ChildProcess>(arguments, pipe, kVideoToolsHint);
    } catch (const FrameIoError& e) {
        throw FrameIoError(path + ": " + e.what());
    }
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class PictureSequenceSource final : public FrameSource {
public:
    PictureSequenceSource(const std::string& pattern, const SourceOptions& options) : pattern_(pattern) {
        FfmpegSequencePattern(pattern);  // a pattern ffmpeg cannot take is refused before anything runs
        const SequenceFiles files = FindSequenceFiles(pattern, Upper(LowerExtension(pattern)));
        next_ = files.first;
        end_ = files.first + files.count;
        frameCount_ = files.count;
        const VideoFacts facts = ProbeVideoFacts(SequenceName(pattern, files.first));
        width_ = facts.width;
        height_ = facts.height;
        if (!options.rate.empty()) rate_ = options.rate;
    }

    bool Read(plugin_host::Frame& frame) override {
        if (stopped_ || next_ >= end_) return EndOfFrames();
        if (!decoder_) StartDecoder();
        bool got = false;
        try {
            got = ReadRawFrame(decoder_->fd(), frame);
        } catch (const FrameIoError&) {
            Failed(SizesDiffer());  // a picture of another size left part of a frame
        }
        if (!got) return EndOfFrames();
        ++next_;
        return true;
    }

    // Before the first frame, the skipped pictures are not even decoded: ffmpeg starts later.
    void Skip(long long count) override {
        if (decoder_) return FrameSource::Skip(count);
        next_ = count < end_ - next_ ? next_ + count : end_;
    }

    void StopEarly() override {
        stopped_ = true;
        if (decoder_) decoder_->Terminate();
    }

private:
    void StartDecoder() {
        // No scaling: a picture of another size gives another number of bytes, which is noticed,
        // where ffmpeg would silently scale it to the first one's size.
        decoder_ = StartFfmpeg(pattern_,
                               {"ffmpeg", "-v", "error", "-nostdin", "-f", "image2", "-pattern_type", "sequence",
                                "-framerate", rate_, "-start_number", std::to_string(next_), "-i", FfmpegUrl(pattern_),
                                "-map", "0:v:0", "-autoscale", "0", "-fps_mode", "passthrough", "-f", "rawvideo",
                                "-pix_fmt", "bgra", "-"},
                               ChildProcess::Pipe::kFromStdout);
    }

    // The decoder's end: every picture read, and ffmpeg content with them.
    bool EndOfFrames() {
        if (!decoder_ || stopped_) return false;
        stopped_ = true;
        if (next_ < end_) Failed(SizesDiffer());
        plugin_host::Frame extra(width_, height_);
        bool more = false;
        try {
            more = ReadRawFrame(decoder_->fd(), extra);
        } catch (const FrameIoError&) {
            more = true;
        }
        if (more) Failed(SizesDiffer());
        const int status = decoder_->Wait();
        if (status != 0) Failed("ffmpeg failed while decoding (exit status " + std::to_string(status) + ")");
        if (!decoder_->ErrorTail().empty()) Failed("damaged picture, ffmpeg reported errors while decoding");
        return false;
    }

    std::string SizesDiffer() const {
        return "the pictures are not all " + std::to_string(width_) + "x" + std::to_string(height_) +
               " (the size of the first one), or one could not be decoded";
    }

    [[noreturn]] void Failed(const std::string& what) {
        stopped_ = true;
        decoder_->Terminate();
        const std::string tail = decoder_->ErrorTail();
        throw FrameIoError(pattern_ + ": " + what + (tail.empty() ? "" : ": " + tail));
    }

    std::string pattern_;
    long long next_ = 0, end_ = 0;  // the number of the next picture to read, and the first missing one
    bool stopped_ = false;
    std::unique_ptr<ChildProcess> decoder_;  // started by the first Read, at the number Skip left
};

// Files that are removed when this ends, unless taken out of it first.
struct StrayFiles {
    std::vector<std::string> paths;
    ~StrayFiles() {
        std::error_code error;
        for (const std::string& path : paths) std::filesystem::remove(plugin_host::PathOf(path), error);
    }
};

class PictureSequenceSink final : public FrameSink {
public:
    PictureSequenceSink(const std::string& pattern, int width, int height, const SinkOptions& options)
        : pattern_(pattern) {
        // ffmpeg writes each picture under its OutputFile's temporary name ("f0001.tmp-123.jpg"),
        // from the pattern made temporary the same way; where that gives other names (a name cut
        // to fit the name limit, a link written through), its files are moved there at the end.
        ffmpegPattern_ = OutputFile(pattern).temporaryPath();
        if (SequenceName(ffmpegPattern_, 0) == SequenceName(ffmpegPattern_, 1)) {  // the number was cut off
            const size_t slash = pattern.find_last_of("/\\");
            ffmpegPattern_ = pattern.substr(0, slash == std::string::npos ? 0 : slash + 1) + "filterhost.tmp-" +
                             std::to_string(ProcessId()) + "-%d." + LowerExtension(pattern);
        }
        // Our own check first, so an unwritable place gets a plain message rather than ffmpeg's.
        AddFile();
        if (std::FILE* f = plugin_host::OpenNamedFile(SequenceName(ffmpegPattern_, 0), "wb")) {
            std::fclose(f);
        } else {
            throw FrameIoError(SequenceName(pattern, 0) + ": cannot create (" + std::strerror(errno) + ")");
        }
        const std::string extension = LowerExtension(pattern);
        // Without --alpha the top byte is not written: frames from filters leave it 0, which as
        // alpha would make every picture transparent.
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo",
                                           "-pix_fmt", options.alpha ? "bgra" : "bgr0",
                                           "-s", std::to_string(width) + "x" + std::to_string(height),
                                           "-framerate", options.rate, "-i", "-", "-map", "0:v:0"};
        // ffmpeg's JPEG default (200 kbit/s spread over the frames) is visibly blocky on a picture.
        if (extension == "jpg" || extension == "jpeg") arguments.insert(arguments.end(), {"-q:v", "2"});
        // ffmpeg's first WebP encoder makes one animation of all frames: this one makes pictures.
        if (extension == "webp") arguments.insert(arguments.end(), {"-c:v", "libwebp"});
        arguments.insert(arguments.end(), options.encoderArgs.begin(), options.encoderArgs.end());
        arguments.insert(arguments.end(), {"-f", "image2", "-start_number", "0", "-y", FfmpegUrl(ffmpegPattern_)});
        encoder_ = StartFfmpeg(pattern, arguments, ChildProcess::Pipe::kToStdin);
    }

    void Write(const plugin_host::Frame& frame) override {
        if (written_ > 0) AddFile();
        ++written_;
        try {
            WriteRawFrame(encoder_->fd(), frame);
        } catch (const FrameIoError&) {
            Failed();  // a closed pipe: the encoder stopped, and says why
        }
    }

    void Finish() override {
        if (encoder_->Wait() != 0 || !encoder_->ErrorTail().empty()) Failed();
        if (written_ == 0) throw FrameIoError(pattern_ + ": no frame to write (the input had none)");
        for (long long i = 0; i < written_; ++i) {
            const std::string written = SequenceName(ffmpegPattern_, i);
            std::error_code error;
            if (std::filesystem::file_size(plugin_host::PathOf(written), error) == 0 || error)
                throw FrameIoError(SequenceName(pattern_, i) + ": ffmpeg wrote no picture (see --encoder-args)");
            const std::string& temporary = files_[static_cast<size_t>(i)]->temporaryPath();
            if (written == temporary) continue;
            std::filesystem::rename(plugin_host::PathOf(written), plugin_host::PathOf(temporary), error);
            if (error) throw FrameIoError(SequenceName(pattern_, i) + ": cannot move into place (" + error.message() + ")");
        }
        // Every name is checked before the first file moves: a sequence appears whole or not at all.
        for (auto& file : files_) file->CheckTarget();
        for (auto& file : files_) file->Commit();
        WarnOfOlderSequenceFrames(pattern_, written_);
    }

private:
    // The output file for the next picture, named before ffmpeg makes it, so that a failed run removes it.
    void AddFile() {
        const long long number = static_cast<long long>(files_.size());
        files_.push_back(std::make_unique<OutputFile>(SequenceName(pattern_, number)));
        if (files_.back()->temporaryPath() != SequenceName(ffmpegPattern_, number))
            strays_.paths.push_back(SequenceName(ffmpegPattern_, number));
    }

    [[noreturn]] void Failed() {
        const int status = encoder_->Wait();
        const std::string tail = encoder_->ErrorTail();
        throw FrameIoError(pattern_ + ": ffmpeg failed while encoding (exit status " + std::to_string(status) + ")" +
                           (tail.empty() ? "" : ": " + tail));
    }

    std::string pattern_, ffmpegPattern_;
    long long written_ = 0;  // frames handed to the encoder
    // Members end in reverse order: the encoder first, then what it wrote is removed.
    std::vector<std::unique_ptr<OutputFile>> files_;
    StrayFiles strays_;  // ffmpeg's names where they are not the output files' temporary ones
    std::unique_ptr<ChildProcess> encoder_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenPictureSequenceSource(const std::string& path, const SourceOptions& options) {
    return std::make_unique<PictureSequenceSource>(path, options);
}

std::unique_ptr<FrameSink> CreatePictureSequenceSink(const std::string& path, int width, int height,
                                                     const SinkOptions& options) {
    return std::make_unique<PictureSequenceSink>(path, width, height, options);
}

}  // namespace filterhost

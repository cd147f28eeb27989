// PNG pictures: one file holds one frame; a name with a printf-style number
// ("frame%04d.png") is a sequence, read from number 0 to 4 on (the first that
// exists) until a number is missing, and written from 0.
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

class PngSource final : public FrameSource {
public:
    PngSource(const std::string& path, const SourceOptions& options, bool sequence) : pattern_(path) {
        if (!options.rate.empty()) rate_ = options.rate;
        if (!sequence) {
            picture_ = ReadPng(path);
            frameCount_ = 1;
        } else {
            // Numbering starts at the first existing file; next_ is not advanced here, so the
            // first Read decodes that file again.
            const SequenceFiles files = FindSequenceFiles(pattern_, "PNG");
            next_ = files.first;
            frameCount_ = files.count;
            // The first picture is decoded now so that width_ and height_ are known before any
            // Read, and every later picture is held to them.
            picture_ = ReadPng(SequenceName(pattern_, next_));
        }
        width_ = picture_.width();
        height_ = picture_.height();
        sequence_ = sequence;
    }

    bool Read(plugin_host::Frame& frame) override {
        if (!sequence_) {
            if (done_) return false;
            done_ = true;
            frame = picture_;
            return true;
        }
        const std::string name = SequenceName(pattern_, next_);
        // The first number whose file does not open ends the sequence.
        if (!plugin_host::NamedFileOpens(name)) return false;
        plugin_host::Frame picture = ReadPng(name);
        // A picture of another size is refused rather than passed on, e.g. a 640x480 file after a
        // sequence that started at 1920x1080.
        if (picture.width() != width_ || picture.height() != height_)
            throw FrameIoError(name + ": " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) +
                               ", but the sequence started at " + std::to_string(width_) + "x" + std::to_string(height_));
        frame = std::move(picture);
        ++next_;
        return true;
    }

    // Skipping decodes nothing: any positive count uses up a single picture, and a sequence only
    // moves its number.
    void Skip(long long count) override {
        if (!sequence_) {
            if (count > 0) done_ = true;
            return;
        }
        next_ += count;  // past the end, Read finds no file
    }

private:
    std::string pattern_;
    plugin_host::Frame picture_;
    bool sequence_ = false, done_ = false;
    long long next_ = 0;
};

class PngSink final : public FrameSink {
public:
    PngSink(const std::string& path, const SinkOptions& options, bool sequence)
        : pattern_(path), alpha_(options.alpha), sequence_(sequence) {}

    void Write(const plugin_host::Frame& frame) override {
        if (!sequence_ && !files_.empty())
            throw FrameIoError(pattern_ + ": a PNG file holds one frame; more arrived (write a sequence such as "
                               "frame%04d.png, a video or raw frames instead)");
        // Picture n is named after the number of files already made, so a sequence is numbered
        // from 0.
        const std::string name = SequenceName(pattern_, static_cast<long long>(files_.size()));
        // The OutputFile is registered before writing, so when WritePng fails the sink's
        // destruction removes the partial temporary file.
        files_.push_back(std::make_unique<OutputFile>(name));
        try {
            WritePng(files_.back()->temporaryPath(), frame, alpha_);
        } catch (const FrameIoError& e) {
            // The error names the temporary file; ShownName puts back the path the user gave.
            throw FrameIoError(files_.back()->ShownName(e.what()));
        }
    }

    // Nothing reaches its final name before this point; if Finish throws or is never called, each
    // uncommitted OutputFile removes its temporary file when destroyed.
    void Finish() override {
        if (files_.empty()) throw FrameIoError(pattern_ + ": no frame to write (the input had none)");
        // Every name is checked before the first file moves: a sequence appears whole or not at all.
        for (auto& file : files_) file->CheckTarget();
        for (auto& file : files_) file->Commit();
        // Only a sequence passes on how many pictures it now holds, numbered 0 to count − 1.
        if (sequence_) WarnOfOlderSequenceFrames(pattern_, static_cast<long long>(files_.size()));
    }

private:
    std::string pattern_;
    bool alpha_, sequence_;
    std::vector<std::unique_ptr<OutputFile>> files_;  // every file of a sequence appears only when all are written
};

}  // namespace

// KindOf decides from the name alone whether this is one picture or a numbered sequence.
std::unique_ptr<FrameSource> OpenPngSource(const std::string& path, const SourceOptions& options) {
    return std::make_unique<PngSource>(path, options, KindOf(path) == MediaKind::kPngSequence);
}

std::unique_ptr<FrameSink> CreatePngSink(const std::string& path, const SinkOptions& options) {
    return std::make_unique<PngSink>(path, options, KindOf(path) == MediaKind::kPngSequence);
}

}  // namespace filterhost

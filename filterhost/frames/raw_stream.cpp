// Raw BGRA frames: stdin/stdout ("-") or .bgra/.raw files, moved whole frames at a time
// between the descriptor and the frame's rows.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"

#include "filterhost/system/files.h"

namespace filterhost {
namespace {

class RawSource final : public FrameSource {
public:
    RawSource(const std::string& path, const SourceOptions& options) : path_(path) {
        width_ = options.width;
        height_ = options.height;
        if (!options.rate.empty()) rate_ = options.rate;
        if (path == "-") {
            UseBinaryStdio();
            fd_ = 0;
        } else {
            fd_ = OpenFile(path.c_str(), O_RDONLY);
            if (fd_ < 0) throw FrameIoError(path + ": " + std::strerror(errno));
            owned_ = true;
        }
        // A regular file (stdin redirected from one too) tells the frame count; an incomplete
        // last frame is reported when it is reached.
        long long size = 0;
        if (RegularFileSize(fd_, size)) {
            const long long frameBytes = 4LL * width_ * height_;
            origin_ = Seek(fd_, 0, SEEK_CUR);
            const long long left = size - origin_;
            if (left >= 0 && left <= size) {
                frameCount_ = left / frameBytes;
                seekable_ = true;
            }
        }
    }
    ~RawSource() override {
        if (owned_) CloseFile(fd_);
    }

    bool Read(plugin_host::Frame& frame) override {
        try {
            return ReadRawFrame(fd_, frame);
        } catch (const FrameIoError& e) {
            throw FrameIoError(Name() + ": " + e.what());
        }
    }

    void Skip(long long count) override {
        if (!seekable_) return FrameSource::Skip(count);
        const long long frameBytes = 4LL * width_ * height_;
        // Skipping past the end leaves nothing to read; the count is cut to the frames there
        // are first, since count x size can pass what a file offset holds.
        long long size = 0;
        const long long here = Seek(fd_, 0, SEEK_CUR);
        const long long available = here >= 0 && RegularFileSize(fd_, size) && size > here ? (size - here) / frameBytes : 0;
        const long long offset = count > available ? Seek(fd_, 0, SEEK_END) : Seek(fd_, here + count * frameBytes, SEEK_SET);
        if (here < 0 || offset < 0) throw FrameIoError(Name() + ": " + std::strerror(errno));
        origin_ += offset - here;
    }

    bool CanReadAt() const override { return kPositionalReads && seekable_ && width_ > 0 && height_ > 0; }

    bool ReadAt(long long index, plugin_host::Frame& frame) override {
        const long long frameBytes = 4LL * width_ * height_;
        if (index < 0 || index > frameCount_) return false;  // the one after the last tells of a cut frame
        try {
            return ReadRawFrameAt(fd_, origin_ + index * frameBytes, frame);
        } catch (const FrameIoError& e) {
            throw FrameIoError(Name() + ": " + e.what());
        }
    }

private:
    std::string Name() const { return path_ == "-" ? "stdin" : path_; }

    std::string path_;
    int fd_ = -1;
    bool owned_ = false, seekable_ = false;
    long long origin_ = 0;  // byte where the next frame starts (ReadAt counts from here)
};

class RawSink final : public FrameSink {
public:
    explicit RawSink(const std::string& path) : path_(path) {
        if (path == "-") {
            UseBinaryStdio();
            fd_ = 1;
            return;
        }
        output_ = std::make_unique<OutputFile>(path);
        fd_ = OpenFile(output_->temporaryPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (fd_ < 0) throw FrameIoError(path + ": cannot create (" + std::strerror(errno) + ")");
    }
    ~RawSink() override {
        if (output_ && fd_ >= 0) CloseFile(fd_);  // before the temporary file is removed
    }

    void Write(const plugin_host::Frame& frame) override {
        try {
            WriteRawFrame(fd_, frame);
        } catch (const FrameIoError& e) {
            throw FrameIoError(Name() + ": " + e.what());
        }
    }

    void Finish() override {
        if (!output_) return;
        const int fd = fd_;
        fd_ = -1;
        if (CloseFile(fd) != 0) throw FrameIoError(Name() + ": write error (" + std::strerror(errno) + ")");
        output_->Commit();
    }

private:
    std::string Name() const { return path_ == "-" ? "stdout" : path_; }

    std::string path_;
    std::unique_ptr<OutputFile> output_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<FrameSource> OpenRawSource(const std::string& path, const SourceOptions& options) {
    return std::make_unique<RawSource>(path, options);
}

std::unique_ptr<FrameSink> CreateRawSink(const std::string& path) { return std::make_unique<RawSink>(path); }

}  // namespace filterhost

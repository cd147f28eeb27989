// Where frames come from and go to: raw streams and files, PNG pictures and
// sequences, and video files through ffmpeg. The kind follows the name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filterhost/frames/video_facts.h"
#include "plugin_host/frame.h"

namespace filterhost {

enum class MediaKind { kStream, kRaw, kPng, kPngSequence, kPictureSequence, kVideo };

/// "-" is a raw stream, .bgra/.raw raw frames, .png one picture, a name with a printf-style
/// number ("frame%04d.png") a PNG sequence, the same with another picture format's extension
/// ("frame%04d.jpg", .tif, .webp ...) a picture sequence through ffmpeg, anything else a video
/// file (single pictures of other formats included). (A device or named pipe without an
/// extension, such as /dev/null, gives and takes raw frames.)
MediaKind KindOf(const std::string& path);
/// Whether ffmpeg reads and writes pictures of this (lower-case) extension one file a frame.
bool IsPictureExtension(const std::string& extension);
/// The extension of the last name in `path` (what follows its last dot), in lower case;
/// "" when that name has none.
std::string LowerExtension(const std::string& path);

struct SourceOptions {
    int width = 0, height = 0;  ///< raw input size (--size)
    std::string rate;           ///< raw and PNG input rate; "" for the default
    /// Whether frameCount() is needed: a video whose container records no count is then read
    /// through once (demuxed, not decoded) to count its packets.
    bool needFrameCount = true;
    /// The first frame the caller reads (after Skip): a video from frame 0 starts decoding at
    /// once; a later one waits for Skip to find its seek point.
    long long firstFrame = 0;
    /// A video whose decoder reports errors (a damaged file) fails; otherwise the frames it
    /// decodes are run, with one warning, and only a decoder that fails or gives no frame fails.
    bool strict = false;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    /// Frames in the input, -1 when not known before reading (a stream).
    long long frameCount() const { return frameCount_; }
    /// Frames per second as ffmpeg writes it ("25/1").
    const std::string& rate() const { return rate_; }
    /// What ffprobe says of a video input (null for raw and PNG input).
    const VideoFacts* videoFacts() const { return facts_.get(); }
    /// Every frame's presentation time (a video's; empty when they follow the rate).
    virtual FrameTimes Times() { return {}; }

    /// Reads the next frame (of the source's size). Returns false at the end; throws
    /// FrameIoError on an incomplete frame, a read error or a failing decoder.
    virtual bool Read(plugin_host::Frame& frame) = 0;
    /// Skips `count` frames (fewer when the input ends first). A video not yet read starts
    /// at a seek point instead where that gives the same frames.
    virtual void Skip(long long count);
    /// Tells a source that no more frames will be read (the rest of a video is not decoded).
    virtual void StopEarly() {}
    /// Whether ReadAt works: frames of a raw file, read by position, several threads at once.
    virtual bool CanReadAt() const { return false; }
    /// Reads frame `index`, counted from the first frame after any Skip, without moving the
    /// read position. Returns false past the end; throws as Read does. Only where CanReadAt().
    virtual bool ReadAt(long long index, plugin_host::Frame& frame);

protected:
    int width_ = 0, height_ = 0;
    long long frameCount_ = -1;
    std::string rate_ = "25/1";
    std::shared_ptr<const VideoFacts> facts_;
};

/// Where a video output's sound, subtitles, chapters and metadata come from: a stretch of a file.
struct StreamsSource {
    std::string path;
    std::shared_ptr<const VideoFacts> facts;  ///< null: none (raw or PNG input)
    double startSeconds = -1;                 ///< the stretch's start in the file's own time; < 0: its start
    double durationSeconds = -1;              ///< < 0: to its end
    bool audio = true, subtitles = true;      ///< false: left out on purpose (--no-audio, --no-subtitles)
};

/// When each frame is shown: frame i at pts[i] (in timeBaseNum/timeBaseDen seconds, counted
/// from the first frame, which is shown `startSeconds` after the output's start), the last
/// one for lastDuration. Empty pts: at the constant rate.
struct FrameTiming {
    long long timeBaseNum = 0, timeBaseDen = 0;
    std::vector<long long> pts;
    long long lastDuration = 0;
    double startSeconds = 0;
};

struct SinkOptions {
    std::string rate = "25/1";
    bool lossless = false;
    bool alpha = false;  ///< PNG: keep the top byte as alpha
    std::vector<std::string> encoderArgs;
    // Video outputs only:
    std::optional<VideoColour> colour;  ///< the matrix and range to convert to YUV with, and the tags; none: ffmpeg's defaults
    std::string sampleAspect;           ///< "64:45"; "" square pixels
    FrameTiming timing;
    StreamsSource streams;
};

class FrameSink {
public:
    /// Nothing appears under the output name unless Finish() returns: a sink
    /// destroyed before that removes what it wrote (and ends its encoder).
    virtual ~FrameSink() = default;
    virtual void Write(const plugin_host::Frame& frame) = 0;
    /// Completes the output and moves it into place. Throws FrameIoError.
    virtual void Finish() = 0;
};

/// The name of frame `number` of a PNG sequence: the %d, %4d or %04d of `pattern` replaced.
std::string SequenceName(const std::string& pattern, long long number);
/// A sequence is read from the first of its numbers 0 to kLowestFirstNumber that exists.
constexpr int kLowestFirstNumber = 4;
/// `pattern` as ffmpeg's image2 reader and writer take it: its number as %d or %0Nd, and any
/// '%' after it doubled. Throws UsageError for a space-padded number (%4d), which ffmpeg
/// writes with zeros.
std::string FfmpegSequencePattern(const std::string& pattern);

/// The files of a sequence on disk: the first of the numbers 0 to kLowestFirstNumber that
/// exists, and how many follow it without a gap.
struct SequenceFiles {
    long long first = 0, count = 0;
};
/// Throws FrameIoError naming `kind` ("PNG") when none of the numbers 0 to kLowestFirstNumber exists.
SequenceFiles FindSequenceFiles(const std::string& pattern, const std::string& kind);
/// Warns on stderr of frames of an earlier, longer sequence after the `written` new ones: a
/// reader would take them for part of it.
void WarnOfOlderSequenceFrames(const std::string& pattern, long long written);

/// Opens INPUT. Throws FrameIoError (unreadable, not a video, no ffmpeg) or UsageError.
std::unique_ptr<FrameSource> OpenSource(const std::string& path, const SourceOptions& options);
/// Creates OUTPUT for frames of `width` x `height`. Throws FrameIoError or UsageError.
std::unique_ptr<FrameSink> CreateSink(const std::string& path, int width, int height, const SinkOptions& options);

// The kinds, one file each (raw_stream.cpp, png_sequence.cpp, picture_sequence.cpp, video_io.cpp).
std::unique_ptr<FrameSource> OpenRawSource(const std::string& path, const SourceOptions& options);
std::unique_ptr<FrameSink> CreateRawSink(const std::string& path);
std::unique_ptr<FrameSource> OpenPngSource(const std::string& path, const SourceOptions& options);
std::unique_ptr<FrameSink> CreatePngSink(const std::string& path, const SinkOptions& options);
std::unique_ptr<FrameSource> OpenPictureSequenceSource(const std::string& path, const SourceOptions& options);
std::unique_ptr<FrameSink> CreatePictureSequenceSink(const std::string& path, int width, int height,
                                                     const SinkOptions& options);
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path, const SourceOptions& options);
std::unique_ptr<FrameSink> CreateVideoSink(const std::string& path, int width, int height, const SinkOptions& options);

}  // namespace filterhost

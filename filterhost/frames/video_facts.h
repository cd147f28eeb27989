// What ffprobe says about a video file that a run must keep: the video stream's size, rate,
// timing and colour description, its display rotation and pixel shape, and the file's other
// streams (sound, subtitles), which go into the output beside the filtered frames.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace filterhost {

/// Whether `value` is one of `names` (ffprobe's codec, format and tag names).
bool OneOf(const std::string& value, std::initializer_list<const char*> names);

/// How the samples of the video stream are to be read as colours. Names are ffprobe's and
/// ffmpeg's ("bt709", "tv", "smpte2084"); "" where the file says nothing.
struct VideoColour {
    std::string matrix, range, primaries, transfer;
    std::string pixelFormat;  ///< "yuv420p10le"
    int bitsPerSample = 8;    ///< of the stored samples (10 for yuv420p10le)
};

/// One stream other than the video: "audio" or "subtitle", with its codec ("aac", "mov_text").
struct OtherStream {
    std::string type, codec;
};

struct VideoFacts {
    int width = 0, height = 0;  ///< as shown: stored size turned by the rotation
    int rotation = 0;           ///< display rotation in degrees as ffprobe gives it (0 when none)
    long long frameCount = -1;  ///< the container's count, -1 when it records none
    std::string rate;           ///< "25/1", "" when unknown
    long long timeBaseNum = 0, timeBaseDen = 0;
    double startSeconds = 0;    ///< the file's start time, from which ffmpeg counts every stream
    std::string formatName;     ///< "mov,mp4,m4a,3gp,3g2,mj2"
    std::string sampleAspect;   ///< "64:45" as shown; "" for square pixels or unknown
    VideoColour colour;
    std::vector<OtherStream> others;  ///< in file order; audio ones then give a:0, a:1...
    bool hasChapters = false;
    bool hasTags = false;  ///< the file's own tags (title, artist...), beyond those the muxer writes

    /// Whether anything besides the video goes into an output.
    bool HasMoreThanVideo() const { return !others.empty() || hasChapters || hasTags; }
};

/// Reads the facts of `path` with ffprobe. Throws FrameIoError when it is no readable video.
VideoFacts ProbeVideoFacts(const std::string& path);

/// The colour description a run converts with and writes: the file's own where it has one;
/// where it has none, what ffmpeg's players assume: BT.709 for HD (wider than 1024 or taller
/// than 576 pixels), else BT.601 (625-line primaries for 576 lines, 525-line ones otherwise),
/// limited range unless the pixel format is a full-range one ("yuvj420p").
VideoColour EffectiveColour(const VideoFacts& facts);

/// The name swscale's in_color_matrix / out_color_matrix take for an ffprobe matrix name.
std::string ScalerMatrixName(const std::string& matrix);

/// The video's presentation times in its time base, in the order the decoder gives its
/// frames (demuxed only, not decoded), and the duration of the last one.
struct FrameTimes {
    std::vector<long long> pts;
    long long lastDuration = 0;
};
FrameTimes ProbeFrameTimes(const std::string& path);

/// Parses one line of ffprobe's "compact" output: its section name and key=value fields.
std::string ParseCompactLine(const std::string& line, std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace filterhost

#include "filterhost/frames/media.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "filterhost/frames/output_file.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/signals.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

// Wider numbers than this are refused: no file name holds them usefully, and the padding
// would be built in memory first.
constexpr size_t kMaxNumberWidth = 32;

// The printf-style frame number of a name (%d, %4d or %04d at its first '%'): where it
// starts and ends; false when the name has none.
bool FindNumberPattern(const std::string& path, size_t& percent, size_t& end) {
    percent = path.find('%');
    if (percent == std::string::npos) return false;
    size_t i = percent + 1;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i]))) ++i;
    if (i >= path.size() || path[i] != 'd') return false;
    end = i + 1;
    return true;
}

bool HasNumberPattern(const std::string& path) {
    size_t percent = 0, end = 0;
    return FindNumberPattern(path, percent, end);
}

}  // namespace

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string SequenceName(const std::string& pattern, long long number) {
    size_t percent = 0, end = 0;
    // A name without a number pattern ("100%.png") is one file's name, kept as it is.
    if (!FindNumberPattern(pattern, percent, end)) return pattern;
    const std::string field = pattern.substr(percent + 1, end - percent - 2);  // "", "4" or "04"
    const bool zeros = !field.empty() && field[0] == '0';
    const size_t firstDigit = field.find_first_not_of('0');
    const std::string widthDigits = firstDigit == std::string::npos ? "" : field.substr(firstDigit);
    const size_t width = widthDigits.empty() ? 0 : widthDigits.size() > 2 ? kMaxNumberWidth + 1 : std::stoul(widthDigits);
    if (width > kMaxNumberWidth)
        throw UsageError(pattern + ": the frame number may be at most " + std::to_string(kMaxNumberWidth) +
                         " characters wide (found %" + field + "d)");
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
    return pattern.substr(0, percent) + digits + pattern.substr(end);
}

std::string FfmpegSequencePattern(const std::string& pattern) {
    size_t percent = 0, end = 0;
    if (!FindNumberPattern(pattern, percent, end)) return pattern;
    const std::string field = pattern.substr(percent + 1, end - percent - 2);
    if (!field.empty() && field[0] != '0')
        throw UsageError(pattern + ": a number padded with spaces (%" + field + "d) is for PNG sequences only; use %0" +
                         field + "d");
    SequenceName(pattern, 0);  // the width limit
    std::string rest = pattern.substr(end);
    for (size_t i = 0; (i = rest.find('%', i)) != std::string::npos; i += 2) rest.insert(i, 1, '%');
    return pattern.substr(0, end) + rest;
}

SequenceFiles FindSequenceFiles(const std::string& pattern, const std::string& kind) {
    SequenceFiles files;
    while (files.first <= kLowestFirstNumber && !plugin_host::NamedFileOpens(SequenceName(pattern, files.first))) ++files.first;
    if (files.first > kLowestFirstNumber)
        throw FrameIoError(pattern + ": no such " + kind + " sequence (none of " + SequenceName(pattern, 0) + " to " +
                           SequenceName(pattern, kLowestFirstNumber) + " exists)");
    while (plugin_host::NamedFileOpens(SequenceName(pattern, files.first + files.count))) ++files.count;
    return files;
}

void WarnOfOlderSequenceFrames(const std::string& pattern, long long written) {
    const long long first = written;
    long long end = first;
    while (plugin_host::NamedFileOpens(SequenceName(pattern, end))) ++end;
    if (end == first) return;
    const std::string from = SequenceName(pattern, first), to = SequenceName(pattern, end - 1);
    std::fprintf(stderr,
                 "filterhost: warning: %s: %lld frame%s of an earlier sequence follow%s the %lld written (%s%s%s), "
                 "and a reader takes %s for more; remove %s, or write into an empty folder\n",
                 pattern.c_str(), end - first, end - first == 1 ? "" : "s", end - first == 1 ? "s" : "", first,
                 from.c_str(), end - first == 1 ? "" : " to ", end - first == 1 ? "" : to.c_str(),
                 end - first == 1 ? "it" : "them", end - first == 1 ? "it" : "them");
}

bool IsPictureExtension(const std::string& extension) {
    // ffmpeg's picture formats with both a decoder and an encoder (a build without one, such
    // as WebP without libwebp, says so when it runs).
    return OneOf(extension, {"jpg", "jpeg", "tif", "tiff", "bmp", "webp", "gif", "tga", "ppm", "pgm", "pbm", "pam",
                             "jp2", "j2k", "pcx", "sgi", "qoi", "dpx", "exr", "xwd", "ras", "sun", "jxl"});
}

MediaKind KindOf(const std::string& path) {
    if (path == "-") return MediaKind::kStream;
    const std::string extension = LowerExtension(path);
    if (extension == "bgra" || extension == "raw") return MediaKind::kRaw;
    if (extension == "png") return HasNumberPattern(path) ? MediaKind::kPngSequence : MediaKind::kPng;
    if (IsPictureExtension(extension) && HasNumberPattern(path)) return MediaKind::kPictureSequence;
    // A named pipe or device without an extension gives and takes raw frames, as "-" does:
    // probing it for a video would consume what it gives, and no extension names a container.
    if (extension.empty() && IsDevice(path)) return MediaKind::kRaw;
    return MediaKind::kVideo;
}

bool FrameSource::ReadAt(long long, plugin_host::Frame&) { throw std::logic_error("this input is read in order only"); }

void FrameSource::Skip(long long count) {
    plugin_host::Frame scratch(width_, height_);
    for (long long i = 0; i < count && Read(scratch); ++i) ThrowIfStopped();  // a long skip still hears a stop
}

std::unique_ptr<FrameSource> OpenSource(const std::string& path, const SourceOptions& options) {
    switch (KindOf(path)) {
        case MediaKind::kStream:
        case MediaKind::kRaw:
            if (options.width == 0) throw UsageError("raw input needs --size WxH");
            return OpenRawSource(path, options);
        case MediaKind::kPng:
        case MediaKind::kPngSequence:
            return OpenPngSource(path, options);
        case MediaKind::kPictureSequence:
            return OpenPictureSequenceSource(path, options);
        case MediaKind::kVideo:
            break;
    }
    // A video is opened more than once (probed, counted, decoded): a pipe would give its
    // start to the probe and hang or lose it.
    std::error_code error;
    if (std::filesystem::status(plugin_host::PathOf(path), error).type() == std::filesystem::file_type::fifo)
        throw UsageError(path + ": a named pipe cannot be read as a video file (it is opened more than once); give a "
                                "file, or raw frames with --size WxH (ffmpeg -i IN -f rawvideo -pix_fmt bgra PIPE)");
    return OpenVideoSource(path, options);
}

std::unique_ptr<FrameSink> CreateSink(const std::string& path, int width, int height, const SinkOptions& options) {
    switch (KindOf(path)) {
        case MediaKind::kStream:
        case MediaKind::kRaw:
            return CreateRawSink(path);
        case MediaKind::kPng:
        case MediaKind::kPngSequence:
            return CreatePngSink(path, options);
        case MediaKind::kPictureSequence:
            return CreatePictureSequenceSink(path, width, height, options);
        case MediaKind::kVideo:
            break;
    }
    return CreateVideoSink(path, width, height, options);
}

}  // namespace filterhost

/*
 * Sorts a path into a media kind by its name, then opens a reader or creates a writer of that
 * kind. KindOf decides from the extension, a printf-style number in PNG names, and whether an
 * extensionless path is a device. OpenSource and CreateSink switch on its answer, and video is the
 * case left over.
 */
#include "runner/frames/media.h"

#include <cctype>
#include <stdexcept>

#include "runner/frames/output_file.h"
#include "runner/system/errors.h"

namespace runner {
namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder, so "clips.v2/take" has no extension,
    // while "Take.PNG" gives "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A printf-style frame number: %d, %4d or %04d.
bool HasNumberPattern(const std::string& path) {
    // Only the first percent sign is checked. "shot_%04d.png" passes by stepping over the digits 0
    // and 4 to the d, but "%%04d" and "%s" fail.
    const size_t percent = path.find('%');
    if (percent == std::string::npos) return false;
    size_t i = percent + 1;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i]))) ++i;
    return i < path.size() && path[i] == 'd';
}

}  // namespace

MediaKind KindOf(const std::string& path) {
    if (path == "-") return MediaKind::kStream;
    const std::string extension = LowerExtension(path);
    if (extension == "bgra" || extension == "raw") return MediaKind::kRaw;
    if (extension == "png") return HasNumberPattern(path) ? MediaKind::kPngSequence : MediaKind::kPng;
    // A named pipe or device without an extension gives and takes raw frames, as "-" does:
    // probing it for a video would consume what it gives, and no extension names a container.
    if (extension.empty() && IsDevice(path)) return MediaKind::kRaw;
    return MediaKind::kVideo;
}

// The base-class default refuses random access, for sources that can only read forward.
bool FrameSource::ReadAt(long long, Frame&) { throw std::logic_error("this input is read in order only"); }

void FrameSource::Skip(long long count) {
    Frame scratch(width_, height_);
    // Reads into one scratch frame and stops early at the end of the input, so skipping past the
    // end is not an error.
    for (long long i = 0; i < count && Read(scratch); ++i) {
    }
}

std::unique_ptr<FrameSource> OpenSource(const std::string& path, const SourceOptions& options) {
    switch (KindOf(path)) {
        case MediaKind::kStream:
        case MediaKind::kRaw:
            // A width of 0 means no size was given, and raw frames carry none in themselves, so
            // this is refused before anything is opened.
            if (options.width == 0) throw UsageError("raw input needs --size WxH");
            return OpenRawSource(path, options);
        case MediaKind::kPng:
        case MediaKind::kPngSequence:
            return OpenPngSource(path, options);
        case MediaKind::kVideo:
            break;
    }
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
        case MediaKind::kVideo:
            break;
    }
    return CreateVideoSink(path, width, height, options);
}

}  // namespace runner

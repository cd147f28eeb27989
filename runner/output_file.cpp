/*
 * Writes output under a temporary name beside the final one, tagged with the process id, and only
 * Commit's rename gives it the final name; otherwise the destructor deletes it.
 */
#include "runner/output_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "runner/frame_io.h"

#if defined(_WIN32)
#include <process.h>
#define GET_PID _getpid
#else
#include <unistd.h>
#define GET_PID getpid
#endif

namespace runner {
namespace {

// "clip.mp4" -> "clip.tmp-123.mp4": the extension stays last, so ffmpeg still picks the format from it.
std::string TemporaryName(const std::string& path) {
    const std::string tag = ".tmp-" + std::to_string(GET_PID());
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A name whose only dot starts it counts as having no extension, so ".cache" becomes
    // ".cache.tmp-123".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + tag;
    return path.substr(0, dot) + tag + path.substr(dot);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(TemporaryName(path_)) {}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::Commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) throw FrameIoError(path_ + ": cannot move the finished output into place (" + error.message() + ")");
    // Set only after a rename that worked, so after a failed Commit the destructor still removes
    // the temporary.
    committed_ = true;
}

}  // namespace runner

#include "filterhost/frames/output_file.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "filterhost/frames/frame_io.h"

#include "filterhost/system/files.h"

namespace filterhost {
namespace {

// "clip.mp4" -> "clip.tmp-123.mp4": the extension stays last, so ffmpeg still picks the format from it.
std::string TemporaryName(const std::string& path) {
    const std::string tag = ".tmp-" + std::to_string(ProcessId());
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + tag;
    return path.substr(0, dot) + tag + path.substr(dot);
}

}  // namespace

bool IsDevice(const std::string& path) {
    if (IsReservedDeviceName(path)) return true;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(IsDevice(path_) ? path_ : TemporaryName(path_)), committed_(temporary_ == path_) {}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

std::string OutputFile::ShownName(const std::string& message) const {
    return message.rfind(temporary_, 0) == 0 ? path_ + message.substr(temporary_.size()) : message;
}

void OutputFile::CheckTarget() const {
    std::error_code error;
    if (temporary_ != path_ && std::filesystem::is_directory(path_, error))
        throw FrameIoError(path_ + ": cannot write the output there (a folder has that name)");
}

void OutputFile::Commit() {
    if (temporary_ == path_) return;  // a device: written in place
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) {
        committed_ = true;  // the finished work is kept under its temporary name, and said where
        throw FrameIoError(path_ + ": cannot move the finished output into place (" + error.message() +
                           "); it is kept as " + temporary_);
    }
    committed_ = true;
}

}  // namespace filterhost

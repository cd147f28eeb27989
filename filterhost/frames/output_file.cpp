#include "filterhost/frames/output_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "filterhost/frames/frame_io.h"

#include "filterhost/system/files.h"

namespace filterhost {
namespace {

constexpr size_t kMaxNameBytes = 255;  // the longest name in a folder (NAME_MAX; NTFS counts 255 UTF-16 units)

// "clip.mp4" -> "clip.tmp-123.mp4": the extension stays last, so ffmpeg still picks the format from it.
// A name near the limit has its base cut so that the temporary name fits; a number of this
// process's own then keeps names apart that are cut to the same text (a sequence's frames).
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> cutNames{0};
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const bool extension = dot != std::string::npos && dot > start;
    std::string base = path.substr(start, (extension ? dot : path.size()) - start);
    const std::string suffix = extension ? path.substr(dot) : "";
    std::string tag = ".tmp-" + std::to_string(ProcessId());
    if (base.size() + tag.size() + suffix.size() > kMaxNameBytes) {
        tag.append(1, '-').append(std::to_string(cutNames++));
        size_t room = kMaxNameBytes > tag.size() + suffix.size() ? kMaxNameBytes - tag.size() - suffix.size() : 0;
        while (room > 0 && room < base.size() && (static_cast<unsigned char>(base[room]) & 0xC0) == 0x80)
            --room;  // not inside a UTF-8 character
        base.resize(std::min(room, base.size()));
    }
    return path.substr(0, start) + base + tag + suffix;
}

// A link is written through, as a program that opens it for writing does: the finished file
// replaces the link's target, and the link stays a link.
std::string ThroughLinks(const std::string& path) {
    std::filesystem::path resolved = path;
    for (int hops = 0; hops < 40; ++hops) {  // a loop of links ends here, and the rename fails on it
        std::error_code error;
        if (!std::filesystem::is_symlink(resolved, error)) break;
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error) break;
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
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
    : path_(std::move(path)),
      target_(ThroughLinks(path_)),
      temporary_(IsDevice(path_) ? path_ : TemporaryName(target_)),
      committed_(temporary_ == path_) {}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

std::string OutputFile::ShownName(const std::string& message) const {
    return message.rfind(temporary_, 0) == 0 ? path_ + message.substr(temporary_.size()) : message;
}

void OutputFile::CheckTarget() const {
    std::error_code error;
    if (temporary_ != path_ && std::filesystem::is_directory(target_, error))
        throw FrameIoError(path_ + ": cannot write the output there (a folder has that name)");
}

void OutputFile::Commit() {
    if (temporary_ == path_) return;  // a device: written in place
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) {
        committed_ = true;  // the finished work is kept under its temporary name, and said where
        throw FrameIoError(path_ + ": cannot move the finished output into place (" + error.message() +
                           "); it is kept as " + temporary_);
    }
    committed_ = true;
}

}  // namespace filterhost

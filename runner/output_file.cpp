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

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".tmp-" + std::to_string(GET_PID())) {}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::Commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) throw FrameIoError(path_ + ": cannot move the finished output into place (" + error.message() + ")");
    committed_ = true;
}

}  // namespace runner

// Frames with their times on a pipe to ffmpeg: raw BGRA frames carry no times, so a video
// output gets them as a minimal Matroska stream (uncompressed "BGRA" video, one cluster a
// frame, each frame with its time and duration) that ffmpeg reads as it reads any file.
// The frame's rows go to the pipe straight from memory, as raw frames do.
#pragma once

#include <cstdint>
#include <string>

#include "plugin_host/frame.h"

namespace filterhost {

/// The stream's start: header, segment, and one video track of `width` x `height`.
std::string TimedFramesHeader(int width, int height);

/// Writes `frame` shown at `nanoseconds` for `durationNanoseconds`. Throws as WriteRawFrame.
void WriteTimedFrame(int fd, const plugin_host::Frame& frame, uint64_t nanoseconds, uint64_t durationNanoseconds);

/// Writes `bytes` whole. Throws FrameIoError (a closed pipe included) or Interrupted.
void WriteBytes(int fd, const std::string& bytes);

}  // namespace filterhost

// Reading and writing frames: PNG files and raw BGRA streams (top picture row
// first, bytes B, G, R, top byte: ffmpeg's "bgra").
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_host/frame.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/files.h"  // UseBinaryStdio

namespace filterhost {


/// 8-bit RGB or RGBA PNG (grey and palette files are expanded to RGB). The top
/// byte comes from alpha when there is one, else 0.
plugin_host::Frame ReadPng(const std::string& path);
/// The most pixels a PNG may declare: its decoded picture, four bytes a pixel, stays within 1 GiB.
constexpr uint64_t kMaxPngPixels = (uint64_t{1} << 30) / 4;
/// ReadPng's decoding of a file's bytes; `name` starts the messages. A picture whose header
/// declares more than `maxPixels` pixels is refused with its size before it is decoded.
plugin_host::Frame DecodePng(const std::vector<unsigned char>& bytes, const std::string& name, uint64_t maxPixels = kMaxPngPixels);
/// The most bytes of filtered rows ((width x channels + 1) x height) a PNG may be written from.
/// The encoder holds the picture and its compressed form in memory and sizes them in `int`:
/// this keeps every size it works out (growth of its output buffer included) well within that.
constexpr uint64_t kMaxPngWriteBytes = uint64_t{1} << 29;
/// Throws FrameIoError naming `path` and the size when a picture of this size cannot be
/// written as PNG, before anything is written.
void CheckPngWritable(const std::string& path, int width, int height, bool withAlpha);
/// Writes RGB, or RGBA with the top byte as alpha when `withAlpha`; CheckPngWritable comes first.
void WritePng(const std::string& path, const plugin_host::Frame& frame, bool withAlpha);

/// Reads the next raw frame (top row first) from a file descriptor straight into the
/// frame's rows: whole frames per system call, no staging copy. Returns false at a clean
/// end of input; throws FrameIoError on an incomplete frame or a read error, and
/// Interrupted when a stop signal breaks a blocked read.
bool ReadRawFrame(int fd, plugin_host::Frame& frame);
/// The same from byte `offset` of a file, leaving the file position alone (POSIX: several
/// threads may read different frames of one descriptor at once).
bool ReadRawFrameAt(int fd, long long offset, plugin_host::Frame& frame);
/// Writes the frame top row first. Throws FrameIoError (a closed pipe included) or Interrupted.
void WriteRawFrame(int fd, const plugin_host::Frame& frame);

}  // namespace filterhost

// The ffmpeg command that writes a video output: the filtered frames from a pipe, encoded with
// the codec the output's extension suggests, converted to YUV with the input's own colour
// matrix and range and tagged with its colour description, pixel shape kept; beside them the
// input's sound, subtitles, chapters and metadata, copied where the container takes the
// codec and converted where it does not.
#pragma once

#include <string>
#include <vector>

#include "filterhost/frames/media.h"

namespace filterhost {

struct EncoderCommand {
    std::vector<std::string> arguments;  ///< from "ffmpeg" on
    std::vector<std::string> notes;      ///< what the user should know: streams converted or dropped, precision
};

/// The command for `path` with frames of `width` x `height` arriving on stdin as described by
/// `pipeInput` (the arguments before its "-i -"), and the file to write to, `writeUrl`.
EncoderCommand BuildEncoderCommand(const std::string& path, const std::string& writeUrl, int width, int height,
                                   const SinkOptions& options, const std::vector<std::string>& pipeInput);

/// Whether the container of `path` keeps each frame's own time; AVI has one rate for all.
bool KeepsFrameTimes(const std::string& path);

/// The video codec the user named in `encoderArgs` (-c:v, -codec:v or -vcodec; the last one), "" if none.
std::string NamedVideoCodec(const std::vector<std::string>& encoderArgs);

/// The codec arguments for a file of this extension, or, when the user named a codec, the
/// defaults that fit that one (none for a codec not known here). Throws UsageError for
/// --lossless without a lossless codec for the extension.
std::vector<std::string> VideoCodecArguments(const std::string& extension, bool lossless, const std::string& namedCodec);

}  // namespace filterhost

// What ffmpeg printed on stderr, told apart. ffmpeg runs at "-loglevel level+error": its own
// reports are its errors, each tagged "[error]" or "[fatal]"; an encoder library such as x265
// or SVT-AV1 prints its own lines, untagged, whatever the level (its settings, its summary).
// ffmpeg's exit status says whether a run failed; its own errors also mark a file it could
// not finish though it ended with 0 (a full disk: "Error writing trailer").
#pragma once

#include <string>
#include <vector>

namespace filterhost {

/// ffmpeg's level option for runs whose messages are read with SortFfmpegMessages.
extern const char* const kFfmpegLogLevel;

struct FfmpegMessages {
    std::vector<std::string> errors;  ///< ffmpeg's own error reports, the level tag taken out
    std::vector<std::string> notes;   ///< a library's own lines worth passing on (its "[info]" lines left out)
};

FfmpegMessages SortFfmpegMessages(const std::string& text);

/// The last `count` of `lines` joined with " | " (all of them when fewer).
std::string JoinLast(const std::vector<std::string>& lines, size_t count);

}  // namespace filterhost

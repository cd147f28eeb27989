/*
 * Windows wording of the video-tools hint and of where settings dialogs live.
 */
#include "runner/system/platform_text.h"

namespace runner {

const char* const kVideoToolsHint = " (video files need ffmpeg.exe and ffprobe.exe in a folder on PATH)";
const char* const kNoDialogText = "none";

}  // namespace runner

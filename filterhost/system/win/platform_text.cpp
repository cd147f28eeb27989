/*
 * The Windows wording of the ffmpeg hint and of the no-dialog text.
 */
#include "filterhost/system/platform_text.h"

namespace filterhost {

const char* const kVideoToolsHint = " (video files need ffmpeg.exe and ffprobe.exe, in either place)";
const char* const kNoDialogText = "none";

}  // namespace filterhost

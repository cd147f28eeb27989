#include "runner/system/platform_text.h"

namespace runner {

const char* const kVideoToolsHint = " (video files need the ffmpeg program: apt-get install ffmpeg)";
// The settings dialogs are Win32 dialogs: only the Windows plug-ins carry them.
const char* const kNoDialogText = "in the Windows build (.vdf) only";

}  // namespace runner

#include "filterhost/system/platform_text.h"

namespace filterhost {

const char* const kVideoToolsHint = " (video files need the ffmpeg program: apt-get install ffmpeg)";
// The settings dialogs are Win32 dialogs: only the Windows plug-ins carry them.
const char* const kNoDialogText = "in the Windows build (.vdf) only";

}  // namespace filterhost

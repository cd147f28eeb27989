// What the host tells a user that differs between the two builds
// (posix/platform_text.cpp, win/platform_text.cpp).
#pragma once

namespace filterhost {

/// Added to "ffmpeg not found ...": where this build finds the video tools.
extern const char* const kVideoToolsHint;
/// --list's answer for a filter without a settings dialog in this build.
extern const char* const kNoDialogText;

}  // namespace filterhost

// Texts the plug-ins write (names, descriptions, summaries) are in the Windows code page
// the plug-ins are written for; what filterhost prints for a person is UTF-8.
#pragma once

#include <string>

namespace filterhost {

/// The plug-ins' code page (Calmora's size sign is its byte 0xF5, Cyrillic small ha).
constexpr int kPluginCodePage = 1251;

/// `text`, in the plug-ins' code page, as UTF-8. Bytes the code page leaves undefined
/// become U+FFFD. The plug-ins' own bytes (save lines, files) are never passed through this.
std::string PluginTextToUtf8(const std::string& text);

/// On Windows, tells the console that filterhost's output is UTF-8; elsewhere nothing.
void ShowUtf8OnConsole();

}  // namespace filterhost

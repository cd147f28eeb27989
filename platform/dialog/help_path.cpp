/*
 * Builds the path of a help document in the host program's folder, and returns "" rather than a
 * shortened path.
 */
#include "platform/dialog/help_path.h"

namespace dialog {

std::string HelpDocumentPath(const std::string& programPath, const std::string& relative, size_t maxLength) {
    const size_t separator = programPath.find_last_of("\\/");
    if (separator == std::string::npos) return "";
    const size_t folderLength = separator + 1;
    // Example: "C:\Host\host.exe" with "help.htm" gives "C:\Host\help.htm" when maxLength is 16 or
    // more.
    if (folderLength + relative.size() > maxLength) return "";
    return programPath.substr(0, folderLength) + relative;
}

}  // namespace dialog

/*
 * Parts of ChildProcess that do not depend on the platform: draining the child's stdout through
 * the platform's ReadSome, and cutting its stderr down to the last few non-empty lines for error
 * messages.
 */
#include "filterhost/system/child_process.h"

namespace filterhost {

// The same on every platform: ReadSome is the platform's read of the pipe.
std::string ChildProcess::ReadAll() {
    std::string text;
    // ReadSome appends to text and returns false once the child's output ends, so the empty body
    // only repeats the read until then.
    while (ReadSome(text)) {
    }
    return text;
}

std::string ChildProcess::ErrorTail(int lines) { return LastLines(ErrorText(), lines); }

std::string LastLines(const std::string& text, int lines) {
    std::vector<std::string> kept;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) kept.push_back(line);
        start = end + 1;
    }
    std::string tail;
    const size_t from = kept.size() > static_cast<size_t>(lines) ? kept.size() - static_cast<size_t>(lines) : 0;
    for (size_t i = from; i < kept.size(); ++i) tail += (tail.empty() ? "" : " | ") + kept[i];
    return tail;
}

}  // namespace filterhost

/*
 * Splits ffmpeg's stderr text into lines, trims trailing blanks, and sorts each line: one holding
 * an error, fatal or panic tag goes to errors with that tag cut out, any other line without
 * "[info]" goes to notes; JoinLast joins the tail of either list for a one-line report.
 */
#include "filterhost/frames/ffmpeg_messages.h"

namespace filterhost {

const char* const kFfmpegLogLevel = "level+error";

FfmpegMessages SortFfmpegMessages(const std::string& text) {
    FfmpegMessages messages;
    for (size_t start = 0; start < text.size();) {
        // Either \r or \n ends a line, so a \r\n pair leaves an empty line between them, dropped
        // below.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        bool tagged = false;
        for (const char* tag : {"[error] ", "[fatal] ", "[panic] "}) {
            const size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            messages.errors.push_back(line.erase(at, std::string(tag).size()));
            tagged = true;
            break;
        }
        if (!tagged && line.find("[info]") == std::string::npos) messages.notes.push_back(line);
    }
    return messages;
}

std::string JoinLast(const std::vector<std::string>& lines, size_t count) {
    std::string joined;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        joined += (joined.empty() ? "" : " | ") + lines[i];
    return joined;
}

}  // namespace filterhost

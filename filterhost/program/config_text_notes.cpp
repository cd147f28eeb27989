/*
 * Checks a Tetrafold filter's Config lines for corner text that its reading would not take as
 * written, and words one note for each such line. UnreadConfigText parses each line as a script
 * call and takes the fifth argument of a five-argument Config call when it is a string. It hands
 * that text to UnreadCornerText, which walks it corner by corner and returns the first place where
 * the reading departs from the text, or "" when there is none.
 */
#include "filterhost/program/config_text_notes.h"

#include <cstdint>
#include <cstring>

#include "plugin_host/script_call.h"

namespace filterhost {
namespace {

constexpr size_t kCornerTextRead = 255;  // Tetrafold reads its corners from a 256-byte copy
constexpr int kCorners = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 'text', built by appending (GCC 12 warns falsely on "'" + text + "'" under -O2).
std::string Quoted(const std::string& text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

}  // namespace

std::string UnreadCornerText(const std::string& text) {
    // The length check comes first, so text over 255 characters gets only this note, even when its
    // corners would also stop early.
    if (text.size() > kCornerTextRead)
        return "only its first " + std::to_string(kCornerTextRead) + " characters are read";
    size_t at = 0;
    for (int corner = 0; corner < kCorners; ++corner) {
        size_t p = at;
        while (p < text.size() && IsBlank(text[p])) ++p;
        if (p == text.size()) return "";  // fewer corners: the others keep their values, as written
        const size_t start = p;
        if (text[p] == '+' || text[p] == '-') ++p;
        // A sign with no digit after it ends the reading at that corner; for example, "1 2 -x"
        // returns "reading stops at '-x' (corner 3 and those after it keep their values)".
        if (p == text.size() || !IsDigit(text[p]))
            return "reading stops at " + Quoted(text.substr(start)) + " (corner " + std::to_string(corner + 1) +
                   " and those after it keep their values)";
        int64_t magnitude = 0;
        for (; p < text.size() && IsDigit(text[p]); ++p)
            if ((magnitude = magnitude * 10 + (text[p] - '0')) > (int64_t{1} << 32)) magnitude = int64_t{1} << 32;
        const int64_t value = text[start] == '-' ? -magnitude : magnitude;
        if (value > INT32_MAX || value < INT32_MIN)
            return Quoted(text.substr(start, p - start)) + " is read as " +
                   std::to_string(value > 0 ? INT32_MAX : INT32_MIN);
        // A number that runs straight into another character, as in "12x 3", ends the reading
        // there, and "12" is the last corner read.
        if (p < text.size() && !IsBlank(text[p]))
            return "reading stops at " + Quoted(text.substr(p)) + " (read as far as " +
                   Quoted(text.substr(start, p - start)) + "; the corners after it keep their values)";
        at = p;
    }
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at == text.size() ? "" : Quoted(text.substr(at)) + " after the 16th corner is not read";
}

std::vector<std::string> UnreadConfigText(const plugin_api::FilterDescriptor& filter, const std::vector<std::string>& lines) {
    std::vector<std::string> notes;
    // The comparison takes nine characters, so any filter whose name begins with "Tetrafold" is
    // checked.
    if (filter.name == nullptr || std::strncmp(filter.name, "Tetrafold", 9) != 0) return notes;
    for (const std::string& line : lines) {
        plugin_host::ScriptCall call;
        try {
            call = plugin_host::ParseScriptCall(line);
        } catch (const plugin_host::ScriptError&) {
            continue;
        }
        if (call.name != "Config" || call.arguments.size() != 5 || !call.arguments[4].isString) continue;
        const std::string unread = UnreadCornerText(call.arguments[4].text);
        if (!unread.empty())
            notes.push_back("Tetrafold: the corner text \"" + call.arguments[4].text + "\" is not read as written: " +
                            unread);
    }
    return notes;
}

}  // namespace filterhost

/*
 * Converts filter lists to the text of chain files and back. QuoteWord and ChainLine write each
 * filter as one line of shell-style words, and SplitWords and ParseChain read such lines back, so
 * a written chain parses to the same plug-in names and Config lines. CurrentSettings takes the
 * live chain's settings before writing. ReadChainFile adds a size limit, a NUL check and a plug-in
 * name check on top of ParseChain. WriteChainFile writes through OutputFile's temporary name.
 */
#include "filterhost/program/chain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "filterhost/frames/output_file.h"
#include "filterhost/system/errors.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

bool IsSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("_-./:+,=@%", c);
}

// Splits one line into words as a POSIX shell would (blanks, "..." with \ before \ " $ `,
// '...' literal, \ outside quotes). Throws std::runtime_error on an open quote.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // \r counts as a blank, so a file with CRLF line ends splits the same as one with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // This is set before the quote cases so that '' or "" standing alone still yields an empty
        // word.
        inWord = true;
        // A backslash that is the line's last character has nothing to escape; it falls through to
        // the last branch and is kept as itself.
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) throw std::runtime_error("a ' without its end");
            word += line.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) throw std::runtime_error("a \" without its end");
                if (line[i] == '"') break;
                // Inside double quotes a backslash is dropped only before a backslash, a double
                // quote, $ or a backquote, the four characters QuoteWord escapes. Before any other
                // character both characters stay.
                if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\\\"$`", line[i + 1])) ++i;
                word += line[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

std::string QuoteWord(const std::string& word) {
    // An empty word is never bare. It is written as a pair of double quotes and read back as an
    // empty word rather than vanishing.
    bool safe = !word.empty();
    for (char c : word) safe = safe && IsSafe(c);
    if (safe) return word;
    std::string quoted = "\"";
    for (char c : word) {
        if (std::strchr("\\\"$`", c)) quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ChainLine(const FilterArgument& filter) {
    // Example: plug-in calmora with the line Config(4, 2, 1) gives -p calmora -c "Config(4, 2,
    // 1)", quoted for its blanks and parentheses.
    std::string line = "-p " + QuoteWord(filter.plugin);
    for (const std::string& config : filter.configLines) line += " -c " + QuoteWord(config);
    return line;
}

std::vector<FilterArgument> CurrentSettings(plugin_host::FilterChain& chain, const std::vector<FilterArgument>& given) {
    std::vector<FilterArgument> filters;
    // Filters are paired by position, and only as many are returned as both lists hold. A
    // non-empty SaveScript line replaces all the given lines with that single line.
    for (size_t i = 0; i < chain.size() && i < given.size(); ++i) {
        FilterArgument filter = given[i];
        const std::string saved = chain.instance(i).SaveScript();
        if (!saved.empty()) filter.configLines = {saved};
        filters.push_back(filter);
    }
    return filters;
}

std::vector<FilterArgument> ParseChain(const std::string& text, const std::string& source) {
    std::vector<FilterArgument> filters;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string where = source + ":" + std::to_string(number) + ": ";
        std::vector<std::string> words;
        try {
            words = SplitWords(line);
        } catch (const std::runtime_error& e) {
            throw UsageError(where + e.what());
        }
        // The # test looks at the first word after unquoting, so a quoted first word starting with
        // # also makes a comment line. An empty first word reads its terminating NUL and falls
        // through to the -p error.
        if (words.empty() || words.front()[0] == '#') continue;
        if (words.size() < 2 || (words[0] != "-p" && words[0] != "--plugin"))
            throw UsageError(where + "expected -p NAME first");
        FilterArgument filter{words[1], {}};
        // The words after the name go in pairs. A -c without its line, or any other word, stops
        // the parse with the line's number.
        for (size_t i = 2; i < words.size(); i += 2) {
            if ((words[i] != "-c" && words[i] != "--config") || i + 1 >= words.size())
                throw UsageError(where + "expected -c LINE after -p NAME, found '" + words[i] + "'");
            filter.configLines.push_back(words[i + 1]);
        }
        filters.push_back(filter);
    }
    return filters;
}

namespace {

// What a chain file may give as a plug-in without --chain-plugin-paths: a bare name that
// FindPlugin looks up in the plugins folder only.
bool IsPluginName(const std::string& plugin) {
    if (plugin.empty()) return false;
    for (const char c : plugin)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

std::vector<FilterArgument> ReadChainFile(const std::string& path, bool pluginPathsAllowed) {
    std::FILE* file = plugin_host::OpenNamedFile(path, "rb");
    if (file == nullptr) throw FrameIoError(path + ": cannot read the chain file (" + std::strerror(errno) + ")");
    std::string text;
    // Reading goes in chunks of this size and stops once the text passes the limit, so at most one
    // chunk beyond it is read.
    char buffer[65536];
    size_t got;
    // One byte past the limit tells a file that is too large, without reading all of it.
    while (text.size() <= kMaxChainFileBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it.
    const int error = errno;
    std::fclose(file);
    if (failed) throw FrameIoError(path + ": cannot read the chain file (" + std::strerror(error) + ")");
    if (text.size() > kMaxChainFileBytes)
        throw UsageError(path + ": not a chain file (larger than " + std::to_string(kMaxChainFileBytes) + " bytes)");
    const size_t nul = text.find('\0');
    // The reported line number is the count of newlines before the first NUL, plus one.
    if (nul != std::string::npos)
        throw UsageError(path + ":" + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n')) +
                         ": a NUL byte; not a chain file");
    std::vector<FilterArgument> filters = ParseChain(text, path);
    // Names are checked only after the whole file has parsed, so a syntax error anywhere is
    // reported before a bad name.
    if (!pluginPathsAllowed)
        for (const FilterArgument& filter : filters)
            if (!IsPluginName(filter.plugin))
                throw UsageError(path + ": '" + filter.plugin +
                                 "' is not a plug-in name; a chain file names plug-ins of the plugins folder only "
                                 "(--chain-plugin-paths allows paths to plug-in files)");
    return filters;
}

void WriteChainFile(const std::string& path, const std::vector<FilterArgument>& filters) {
    OutputFile output(path);
    std::FILE* file = plugin_host::OpenNamedFile(output.temporaryPath(), "wb");
    if (file == nullptr) throw FrameIoError(path + ": cannot write the chain file (" + std::strerror(errno) + ")");
    bool good = true;
    // fprintf comes first in each &&, so every line is still attempted after a failure, and fclose
    // always runs. Commit is reached only when every write and the close succeeded.
    for (const FilterArgument& filter : filters) good = std::fprintf(file, "%s\n", ChainLine(filter).c_str()) >= 0 && good;
    good = std::fclose(file) == 0 && good;
    if (!good) throw FrameIoError(path + ": cannot write the chain file");
    output.Commit();
}

}  // namespace filterhost

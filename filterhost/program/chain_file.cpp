#include "filterhost/program/chain_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "filterhost/system/errors.h"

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
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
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
    std::string line = "-p " + QuoteWord(filter.plugin);
    for (const std::string& config : filter.configLines) line += " -c " + QuoteWord(config);
    return line;
}

std::vector<FilterArgument> CurrentSettings(plugin_host::FilterChain& chain, const std::vector<FilterArgument>& given) {
    std::vector<FilterArgument> filters;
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
        if (words.empty() || words.front()[0] == '#') continue;
        if (words.size() < 2 || (words[0] != "-p" && words[0] != "--plugin"))
            throw UsageError(where + "expected -p NAME first");
        FilterArgument filter{words[1], {}};
        for (size_t i = 2; i < words.size(); i += 2) {
            if ((words[i] != "-c" && words[i] != "--config") || i + 1 >= words.size())
                throw UsageError(where + "expected -c LINE after -p NAME, found '" + words[i] + "'");
            filter.configLines.push_back(words[i + 1]);
        }
        filters.push_back(filter);
    }
    return filters;
}

std::vector<FilterArgument> ReadChainFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FrameIoError(path + ": cannot read the chain file (" + std::strerror(errno) + ")");
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) throw FrameIoError(path + ": read error");
    return ParseChain(text.str(), path);
}

void WriteChainFile(const std::string& path, const std::vector<FilterArgument>& filters) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw FrameIoError(path + ": cannot write the chain file (" + std::strerror(errno) + ")");
    bool good = true;
    for (const FilterArgument& filter : filters) good = std::fprintf(file, "%s\n", ChainLine(filter).c_str()) >= 0 && good;
    good = std::fclose(file) == 0 && good;
    if (!good) throw FrameIoError(path + ": cannot write the chain file");
}

}  // namespace filterhost

#include "filterhost/program/written_files.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "filterhost/system/errors.h"
#include "filterhost/system/files.h"
#include "plugin_host/system/file_names.h"

namespace filterhost {
namespace {

// The names of a sequence's existing frames as a reader takes them: from the first of 0 to 4
// that exists until a number is missing.
std::vector<std::string> SequenceFrames(const std::string& pattern) {
    std::vector<std::string> names;
    std::error_code error;
    long long number = 0;
    while (number <= kLowestFirstNumber && !std::filesystem::exists(plugin_host::PathOf(SequenceName(pattern, number)), error)) ++number;
    for (; std::filesystem::exists(plugin_host::PathOf(SequenceName(pattern, number)), error); ++number)
        names.push_back(SequenceName(pattern, number));
    return names;
}

// The files behind one argument: a sequence's existing frames, else the name itself.
std::vector<std::string> FilesOf(const std::string& path) {
    if (path.empty() || path == "-") return {};
    const MediaKind kind = KindOf(path);
    if (kind == MediaKind::kPngSequence || kind == MediaKind::kPictureSequence) return SequenceFrames(path);
    return {path};
}

struct Role {
    std::string what;  // "INPUT", "--compare" ...
    std::string name;  // as the user gave it
};

}  // namespace

void CheckWrittenFiles(const CommandLine& line) {
    // Every regular file the run reads, by identity.
    std::map<FileIdentity, Role> read;
    const std::pair<const char*, const std::string*> inputs[] = {
        {"INPUT", &line.input}, {"--streams-from", &line.streamsFrom}, {"--chain", &line.chainFile}};
    for (const auto& [what, path] : inputs)
        for (const std::string& file : FilesOf(*path)) {
            FileIdentity identity;
            if (RegularFileIdentity(file, identity)) read.emplace(identity, Role{what, file});
        }
    // Every existing regular file the run writes: none may be one it reads, nor written twice.
    std::map<FileIdentity, Role> written;
    const std::pair<const char*, const std::string*> outputs[] = {{"OUTPUT", &line.output},
                                                                  {"--compare", &line.compareFile},
                                                                  {"--save-chain", &line.saveChainFile},
                                                                  {"--progress", &line.progressFile}};
    for (const auto& [what, path] : outputs)
        for (const std::string& file : FilesOf(*path)) {
            FileIdentity identity;
            if (!RegularFileIdentity(file, identity)) continue;
            const auto input = read.find(identity);
            // A chain file is read whole before --save-chain replaces it: an update, not a loss.
            const bool chainUpdate = input != read.end() && input->second.what == "--chain" && std::string(what) == "--save-chain";
            if (input != read.end() && !chainUpdate)
                throw UsageError(file + ": given as " + what + ", but it is " +
                                 (input->second.name == file ? "" : input->second.name + ", ") + "the " +
                                 input->second.what + " file; writing it would destroy what is read");
            const auto [other, added] = written.emplace(identity, Role{what, file});
            if (!added && other->second.what != what)
                throw UsageError(file + ": given as " + what + " and as " + other->second.what +
                                 " (one file); one would replace the other");
        }
}

bool AskOnTerminal(const std::string& path) {
    std::fprintf(stderr, "File '%s' already exists. Overwrite? [y/N] ", path.c_str());
    std::fflush(stderr);
    char answer[64] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::fputs("\n", stderr);
        return false;
    }
    const char* c = answer;
    while (*c == ' ' || *c == '\t') ++c;
    return *c == 'y' || *c == 'Y';
}

void ConfirmOverwrites(const CommandLine& line, bool canAsk, const OverwriteQuestion& ask) {
    if (line.overwrite == Overwrite::kAlways) return;
    // The --progress log is left out: it is rewritten on every run.
    for (const std::string* path : {&line.output, &line.compareFile, &line.saveChainFile}) {
        if (path->empty() || *path == "-") continue;
        std::vector<std::string> files = FilesOf(*path);
        if (files.empty()) continue;
        const std::string& file = files.front();  // a sequence: the first of its frames
        std::error_code error;
        if (IsDevice(file) || !std::filesystem::exists(plugin_host::PathOf(file), error) ||
            std::filesystem::is_directory(plugin_host::PathOf(file), error))
            continue;
        if (line.overwrite == Overwrite::kNever)
            throw FrameIoError(file + ": already exists; not overwritten (-n)");
        if (!canAsk)
            throw FrameIoError(file + ": already exists; give -y (--overwrite) to replace it");
        if (!ask(file)) throw FrameIoError(file + ": not overwritten");
    }
}

}  // namespace filterhost

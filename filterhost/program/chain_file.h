// A chain as command-line arguments, one filter a line: -p NAME -c "Config(...)".
// filterhost prints it after --configure, --save-chain writes it and --chain reads it back,
// so a chain set up in one build runs unchanged in the other.
#pragma once

#include <string>
#include <vector>

#include "plugin_host/filter_chain.h"
#include "filterhost/program/command_line.h"

namespace filterhost {

/// `word` as a POSIX shell reads it back: bare when it holds only safe characters, else in
/// double quotes with \, ", $ and ` escaped (the Windows C runtime reads \" and \\ the same).
std::string QuoteWord(const std::string& word);
/// One filter's line: -p NAME, then -c LINE for each line.
std::string ChainLine(const FilterArgument& filter);

/// The filters `given` (the chain's, in order) with their current settings: each filter's
/// SaveScript line, or the lines given when it saves none.
std::vector<FilterArgument> CurrentSettings(plugin_host::FilterChain& chain, const std::vector<FilterArgument>& given);

/// The filters of chain text: each line not blank and not starting with # holds -p NAME and
/// -c LINE words, split and unquoted as QuoteWord writes them (single quotes too). Throws
/// UsageError naming `source` and the line for anything else.
std::vector<FilterArgument> ParseChain(const std::string& text, const std::string& source);
/// The most a chain file may hold: far more than any chain, far less than a stray device or big file.
constexpr size_t kMaxChainFileBytes = 1 << 20;
/// Reads and parses a chain file of at most kMaxChainFileBytes without NUL bytes. Chain files
/// are passed around, so the plug-ins they name must be names from the plugins folder (letters,
/// digits, _ and -) unless `pluginPathsAllowed` (--chain-plugin-paths): a path would load and
/// run any library. Throws FrameIoError when it cannot be read, UsageError for its content.
std::vector<FilterArgument> ReadChainFile(const std::string& path, bool pluginPathsAllowed);
/// Writes the lines (LF ends in both builds) under a temporary name, then renames it into
/// place: a failed write leaves any earlier file whole. Throws FrameIoError on any failure.
void WriteChainFile(const std::string& path, const std::vector<FilterArgument>& filters);

}  // namespace filterhost

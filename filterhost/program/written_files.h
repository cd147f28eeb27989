// The files a run writes, checked before any of them is opened: none may be a file the run
// reads, whatever its name, and one that exists already is replaced only when the user says so.
#pragma once

#include <functional>
#include <string>

#include "filterhost/program/command_line.h"

namespace filterhost {

/// Throws UsageError when OUTPUT, --compare, --save-chain or --progress is INPUT (a frame of
/// an input sequence included), --streams-from or --chain (--save-chain may update the chain
/// file, read whole first), or when two of them are one file. Files are
/// compared by identity (a link or another spelling of the name is the same file).
void CheckWrittenFiles(const CommandLine& line);

/// Asks whether to replace `path`; true for yes.
using OverwriteQuestion = std::function<bool(const std::string& path)>;
/// The question on the terminal: "File 'X' already exists. Overwrite? [y/N]" on stderr, the
/// answer from stdin.
bool AskOnTerminal(const std::string& path);

/// Applies line.overwrite to OUTPUT (a sequence: its first frames), --compare and --save-chain
/// that exist already (devices and pipes never do; the --progress log is replaced freely):
/// -y replaces them, -n refuses, and otherwise `ask` decides when `canAsk` (stdin is a terminal
/// that gives no frames), else the run is refused. Throws FrameIoError naming the file.
void ConfirmOverwrites(const CommandLine& line, bool canAsk, const OverwriteQuestion& ask = AskOnTerminal);

}  // namespace filterhost

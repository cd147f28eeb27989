// The filterhost command line: filters in order with their Config lines, input, output, options.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "filterhost/system/errors.h"  // UsageError

namespace filterhost {


struct FilterArgument {
    std::string plugin;                    ///< as given after -p
    std::vector<std::string> configLines;  ///< every -c that follows it
};

/// What to do with an output file that exists already (devices and pipes never count as such).
enum class Overwrite {
    kAsk,     ///< ask when stdin is a terminal, else refuse
    kAlways,  ///< -y, --overwrite
    kNever,   ///< -n, --no-overwrite
};

struct CommandLine {
    std::vector<FilterArgument> filters;
    std::string input, output;  ///< "-" for raw frames on stdin / stdout; output "" with --compare alone
    int width = 0, height = 0;  ///< --size, 0 when not given
    int firstFrame = 0;
    bool firstFrameGiven = false;
    int rangeFirst = 0, rangeLast = -1;  ///< --frames A-B, input numbering; -1: to the end
    int threads = 0;                     ///< --threads, 0: one per core
    std::string rate;                    ///< --rate, frames per second of raw and PNG input ("" = 25)
    bool quiet = false;
    std::string progressFile;            ///< --progress
    std::string compareFile;             ///< --compare
    int compareFrame = -1;               ///< --compare-frame, input numbering; -1: the first frame run
    bool lossless = false;
    std::vector<std::string> encoderArgs;  ///< --encoder-args, split at blanks
    bool noAudio = false, noSubtitles = false;  ///< --no-audio, --no-subtitles
    std::string streamsFrom;                    ///< --streams-from: sound etc. from this file, not INPUT
    double streamsStart = -1;                   ///< --streams-start seconds; -1: not given
    bool printConfig = false;
    int configure = -1;           ///< --configure: 0 every filter's dialog, K the K-th only; -1 not given
    int previewFrame = 0;         ///< --preview-frame, input numbering
    std::string saveChainFile;    ///< --save-chain
    std::string chainFile;        ///< --chain
    bool chainPluginPaths = false;  ///< --chain-plugin-paths: the chain file may name plug-in files by path
    bool list = false;
    bool alpha = false;
    Overwrite overwrite = Overwrite::kAsk;
    bool help = false;
    bool version = false;
};

/// Parses argv (without the program name). Throws UsageError naming the bad argument.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kHelpText;

}  // namespace filterhost

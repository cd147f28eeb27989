// The filterhost command line: filters in order with their Config lines, input, output, options.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace runner {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FilterArgument {
    std::string plugin;                    ///< as given after -p
    std::vector<std::string> configLines;  ///< every -c that follows it
};

struct CommandLine {
    std::vector<FilterArgument> filters;
    std::string input, output;  ///< "-" for raw frames on stdin / stdout
    int width = 0, height = 0;  ///< --size, 0 when not given
    int firstFrame = 0;
    bool printConfig = false;
    bool alpha = false;
    bool help = false;
};

/// Parses argv (without the program name). Throws UsageError naming the bad argument.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kHelpText;

}  // namespace runner

/*
 * Turns argv into a CommandLine. Each -p starts a filter that the following -c lines attach to,
 * options take the next argument as their value, and the remaining arguments are INPUT and OUTPUT.
 * Numbers are checked against a range, and any mistake throws UsageError with the offending text.
 * kHelpText is the text --help prints.
 */
#include "runner/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace runner {

const char* const kHelpText =
    "usage: filterhost [-p PLUGIN [-c LINE]...]... [options] INPUT OUTPUT\n"
    "\n"
    "Runs video-filter plug-ins over pictures or raw frames, the way the video host runs them.\n"
    "\n"
    "  -p PLUGIN         a plug-in: motion (Rireda), Zudevararirer (Tetrafold), Calmora or Tonvista,\n"
    "                    any case, from the plugins folder beside this program; or a path to a\n"
    "                    plug-in file. Repeat to chain filters; they run in the order given.\n"
    "  -c LINE           a script line such as \"Config(20, 20, 50, 0, 0, 0, 0, 0)\" for the\n"
    "                    preceding plug-in, replayed after its defaults are set. Integers may be\n"
    "                    decimal, negative or 0x hexadecimal; strings are double-quoted, with \\\" and \\\\.\n"
    "  --size WxH        the size of raw input frames (and the size --print-config assumes).\n"
    "  --first-frame N   the frame number the filters see for the first frame (default 0).\n"
    "  --alpha           write the top byte of each pixel as PNG alpha (default: RGB only).\n"
    "  --print-config    print, one filter per line, its name, its summary and its Config line,\n"
    "                    then exit (no INPUT or OUTPUT needed).\n"
    "  -h, --help        show this text.\n"
    "\n"
    "INPUT and OUTPUT are .png files (8-bit RGB or RGBA in; the top byte of each pixel comes from\n"
    "alpha, else 0) or - for raw frames on stdin / stdout: every frame is W x H x 4 bytes, top row\n"
    "first, bytes B, G, R, top byte (ffmpeg's bgra), as many frames as arrive. The output file is\n"
    "written under a temporary name and renamed when complete.\n"
    "\n"
    "Exit status: 0 success, 1 input/output or plug-in failure, 2 bad usage or bad Config line.\n"
    "\n"
    "Examples:\n"
    "  filterhost -p tonvista in.png out.png\n"
    "  filterhost -p tonvista -c \"Config(10, 10, 80, 0, 0, 5, 0, -5)\" in.png out.png\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt bgra - | filterhost -p calmora --size 1920x1080 - - > out.bgra\n"
    "  filterhost -p calmora -c \"Config(4, 2, 1)\" -p tonvista --print-config --size 640x480\n";

namespace {

// Accepts decimal only, so 0x10 stops at the x. The whole text must be used and lie within
// low..high; for --size 0x480 the width text is "0", which is below 1 and rejected.
int ParseNumber(const std::string& option, const std::string& text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high)
        throw UsageError(option + ": expected a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", found '" + text + "'");
    return static_cast<int>(value);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Returns the next argument and moves i past it, so a value such as "-5" is never read as
        // an option; throws when the option comes last.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(a + ": needs a value");
            return arguments[++i];
        };
        if (a == "-p" || a == "--plugin") {
            line.filters.push_back({value(), {}});
        } else if (a == "-c" || a == "--config") {
            const std::string& text = value();
            if (line.filters.empty()) throw UsageError("-c: a Config line must follow the -p PLUGIN it is for");
            line.filters.back().configLines.push_back(text);
        } else if (a == "--size") {
            const std::string& text = value();
            // 640x480 gives width 640 and height 480, each allowed from 1 to 65536.
            const size_t x = text.find_first_of("xX");
            if (x == std::string::npos) throw UsageError("--size: expected WxH, found '" + text + "'");
            line.width = ParseNumber("--size", text.substr(0, x), 1, 1 << 16);
            line.height = ParseNumber("--size", text.substr(x + 1), 1, 1 << 16);
        } else if (a == "--first-frame") {
            line.firstFrame = ParseNumber("--first-frame", value(), -2147483647L, 2147483647L);
        } else if (a == "--print-config") {
            line.printConfig = true;
        } else if (a == "--alpha") {
            line.alpha = true;
        } else if (a == "-h" || a == "--help") {
            line.help = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option '" + a + "' (see --help)");
        } else {
            positional.push_back(a);
        }
    }
    // --help overrides every other check, even missing files.
    if (line.help) return line;
    // --print-config needs no files; a first positional argument, if given, is kept as the input
    // whose size may be read.
    if (line.printConfig) {
        if (!positional.empty()) line.input = positional.front();
        return line;
    }
    if (positional.size() != 2)
        throw UsageError("expected INPUT and OUTPUT, found " + std::to_string(positional.size()) +
                         " file arguments (see --help)");
    line.input = positional[0];
    line.output = positional[1];
    // Raw frames carry no size of their own, so it must come from --size.
    if (line.input == "-" && line.width == 0) throw UsageError("raw input (-) needs --size WxH");
    return line;
}

}  // namespace runner

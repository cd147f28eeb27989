/*
 * Turns the program's arguments into a CommandLine and refuses bad values and bad combinations
 * with UsageError. ParseCommandLine walks the arguments once. Options set fields, taking their
 * values through the value and fileValue lambdas, and every other argument is kept as a positional
 * file name. After the walk the positionals get their roles, which depend on the mode: help,
 * version and list need none; --print-config and --configure take their own counts; a normal run
 * needs INPUT and OUTPUT, or INPUT alone with --compare. The small parsers check ranges so later
 * fields hold only values inside them.
 */
#include "filterhost/program/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "plugin_host/frame.h"  // kMaxFrameSide

namespace filterhost {


// Printed for -h and --help. Every option it lists is one ParseCommandLine recognises; -q and the
// long forms --plugin and --config are also accepted without being listed.
const char* const kHelpText =
    "usage: filterhost [-p PLUGIN [-c LINE]...]... [options] [--] INPUT OUTPUT\n"
    "       filterhost [-p PLUGIN [-c LINE]...]... --compare FILE.png [options] INPUT\n"
    "       filterhost [-p PLUGIN]... [--chain FILE] --configure [K] [--preview-frame N] INPUT [OUTPUT]\n"
    "       filterhost --list\n"
    "\n"
    "Runs video-filter plug-ins over videos, pictures or raw frames, the way the video host runs them.\n"
    "\n"
    "  -p PLUGIN         a plug-in: motion (Rireda), Zudevararirer (Tetrafold), Calmora or Tonvista,\n"
    "                    any case, from the plugins folder beside this program; or a path to a\n"
    "                    plug-in file. Repeat to chain filters; they run in the order given.\n"
    "  -c LINE           a script line such as \"Config(20, 20, 50, 0, 0, 0, 0, 0)\" for the\n"
    "                    preceding plug-in, replayed after its defaults are set. Integers may be\n"
    "                    decimal, negative or 0x hexadecimal; strings are double-quoted, with \\\" and \\\\.\n"
    "  --size WxH        the size of raw input frames; also the frame size --print-config and\n"
    "                    --save-chain set the chain up for (without it: INPUT's size, else 640x480).\n"
    "                    Frames, given or made by a filter, are at most 16384 pixels a side.\n"
    "  --frames A-B      run input frames A to B only (inclusive, counted from 0); A- runs to the end.\n"
    "                    A video starts at a seek point where that gives exactly frame A (else it is\n"
    "                    decoded from the start, with a note saying why).\n"
    "  --first-frame N   the frame number the filters see for the first frame run (default: its\n"
    "                    number in the input, so 0 without --frames).\n"
    "  --rate FPS        frame rate of raw input and picture sequences, for a video output (default 25;\n"
    "                    30000/1001 works).\n"
    "  --threads N       frames run at once, each worker with its own filter instances (default: one\n"
    "                    per core the process may use, no more than there are frames). Frames are\n"
    "                    written in order; the output is the same for any N. Each filter splits its\n"
    "                    frame into bands of rows on the cores left to its worker (a picture or a\n"
    "                    preview: all of them); FILTERS_THREADS=N sets that count instead.\n"
    "  --lossless        lossless video output: FFV1 in .mkv/.avi/.nut (all four bytes kept),\n"
    "                    H.264 RGB at quantiser 0 in .mp4/.mov (B, G, R kept).\n"
    "  --encoder-args S  extra ffmpeg output arguments, split at blanks, after the defaults\n"
    "                    (e.g. \"-c:v libx265 -crf 22\" or \"-c:a libmp3lame\"; a -vf replaces filterhost's\n"
    "                    own conversion to YUV). A codec named with -c:v, -codec:v or -vcodec gets only\n"
    "                    the defaults that fit it (libx264, libx265, libsvtav1, libaom-av1, libvpx-vp9:\n"
    "                    a constant quality and 4:2:0; any other: none). ffmpeg's exit status decides\n"
    "                    success; what an encoder library prints itself is passed on as a note.\n"
    "  --strict          fail on a damaged video input (ffmpeg reports decoding errors). Without it\n"
    "                    the frames ffmpeg decodes are run, with one warning (frames lost, if known);\n"
    "                    only a decoder that fails or decodes no frame fails the run.\n"
    "  --no-audio, -an   leave the input's sound out of a video output.\n"
    "  --no-subtitles, -sn  leave the input's subtitles out of a video output.\n"
    "  --streams-from F  take sound, subtitles, chapters, metadata and colour description from video\n"
    "                    file F instead of INPUT; --streams-start T: F's stretch from T seconds (its\n"
    "                    own time), as long as the frames (scripts/render_parallel.sh joins this way).\n"
    "  --compare FILE    write one frame's input and output side by side to FILE (a PNG); with no\n"
    "                    OUTPUT only that frame is run.\n"
    "  --compare-frame N the input frame --compare shows (default: the first frame run).\n"
    "  --quiet           no progress line (shown when stderr is a terminal, cut to its width; the time\n"
    "                    left once a few frames and seconds show the rate) and no summary line.\n"
    "  --progress FILE   write key=value progress blocks to FILE (as they change, and at the end;\n"
    "                    remaining_seconds=N/A until the line would show the time left).\n"
    "  --alpha           write the top byte of each pixel as alpha in PNG (and picture sequences whose\n"
    "                    format has it, such as .tif or .webp); default: RGB only.\n"
    "  -y, --overwrite   replace an OUTPUT, --compare or --save-chain file that exists already.\n"
    "  -n, --no-overwrite  never replace one: the run is refused at once. With neither, filterhost\n"
    "                    asks (\"Overwrite? [y/N]\") when stdin is a terminal and refuses otherwise.\n"
    "                    The --progress file is a log, replaced freely.\n"
    "  --                the end of the options: what follows are files, even if they start with -.\n"
    "  --print-config    print, one filter per line, its name, its summary and its Config line,\n"
    "                    then exit (no INPUT or OUTPUT needed).\n"
    "  --configure [K]   (Windows build) open each filter's settings dialog in chain order, or only\n"
    "                    the K-th, on a frame of INPUT, with a live preview; then print the chain as\n"
    "                    -p NAME -c \"Config(...)\" arguments and, given OUTPUT, run it. A cancelled\n"
    "                    dialog leaves its filter as it was.\n"
    "  --preview-frame N the input frame the dialogs preview (default 0, the first).\n"
    "  --save-chain FILE write the chain with its settings to FILE, one -p NAME -c LINE line a filter.\n"
    "  --chain FILE      read filters from such a file; they come before any -p given. A chain file\n"
    "                    names plug-ins of the plugins folder only (at most 1 MiB of text).\n"
    "  --chain-plugin-paths  let the --chain file name plug-in files by path as well (loading one\n"
    "                    runs its code: give this only for a chain file you trust).\n"
    "  --list            list the plug-ins of the plugins folder: filter, description, script functions.\n"
    "  --version         print filterhost's version and exit.\n"
    "  -h, --help        show this text.\n"
    "\n"
    "INPUT and OUTPUT may be:\n"
    "  a video file      any container and codec ffmpeg reads; written by ffmpeg with the codec its\n"
    "                    extension suggests: H.264 in .mp4/.mov/.mkv, VP9 in .webm, ffmpeg's choice\n"
    "                    otherwise, 4:2:0 (odd sizes get the last row or column repeated, with a note).\n"
    "                    A video output keeps what no filter touches: every frame's time (variable\n"
    "                    rate stays variable), the colour matrix, range, primaries and transfer (read\n"
    "                    and written with the same; untagged input as players take it: BT.709 above\n"
    "                    1024x576, else BT.601, limited range), the pixel shape, and the sound,\n"
    "                    subtitles, chapters and title: copied where the container takes the codec,\n"
    "                    else converted (AAC and mov_text in .mp4, Opus and WebVTT in .webm, SubRip in\n"
    "                    .mkv) or left out, with a note. --frames A-B gets the sound of those frames.\n"
    "                    A clip shown turned (phones) is turned upright before the filters, so their\n"
    "                    positions are as shown, and written upright. Filters work on 8-bit RGB: 10-bit\n"
    "                    and HDR input comes out 8-bit (a note says so), HDR coding and tags kept.\n"
    "  NAME.png          one picture (8- or 16-bit gray, RGB or RGBA in, 16 bits rounded to 8; the\n"
    "                    top byte of each pixel comes from alpha, else 0).\n"
    "  NAME%04d.png      a PNG sequence (printf-style number; read from the first of 0 to 4 that\n"
    "                    exists until a number is missing; written from 0).\n"
    "  NAME%04d.jpg      a sequence of another picture format ffmpeg reads and writes (.jpg, .tif,\n"
    "                    .webp, .bmp, .gif, .ppm, .tga, .jp2, .exr ...) through ffmpeg, numbered as PNG\n"
    "                    sequences are (%d or %04d: ffmpeg pads with zeros only). One such picture\n"
    "                    without a number is read and written as a video of one frame.\n"
    "  NAME.bgra / .raw  raw frames of --size.\n"
    "  -                 raw frames on stdin / stdout; a named pipe or device without an extension\n"
    "                    (/dev/null, NUL) gives and takes raw frames too. A named pipe with a video's\n"
    "                    name is refused as INPUT (a video is opened more than once): give a file,\n"
    "                    or raw frames with --size.\n"
    "Raw frames are W x H x 4 bytes, top row first, bytes B, G, R, top byte (ffmpeg's bgra).\n"
    "Outputs are written under a temporary name and renamed when complete; on an error, Ctrl-C or\n"
    "SIGTERM the temporary files are removed and nothing appears. Devices and pipes are written\n"
    "directly; a symbolic link is written through (its target is replaced, the link stays).\n"
    "No file written (OUTPUT, --compare, --save-chain, --progress) may be INPUT or --streams-from,\n"
    "under any name (a link, another path): such a run is refused before anything is written.\n"
    "A sequence of pictures written over a longer one leaves the older frames after its last: a warning\n"
    "names them.\n"
    "Video files and picture sequences other than PNG need the ffmpeg and ffprobe programs on PATH\n"
    "(ffmpeg.exe and ffprobe.exe on Windows, beside filterhost.exe or on PATH).\n"
    "\n"
    "Exit status: 0 success, 1 input/output or plug-in failure, 2 bad usage or bad Config line,\n"
    "130 interrupted (SIGINT), 143 terminated (SIGTERM), 129 terminated (SIGHUP).\n"
    "\n"
    "Examples:\n"
    "  filterhost -p tonvista in.png out.png\n"
    "  filterhost -p calmora -c \"Config(4, 2, 1)\" -p tonvista clip.mp4 out.mp4\n"
    "  filterhost -p calmora --frames 100-199 --lossless clip.mp4 part.mkv\n"
    "  filterhost -p tonvista --compare before-after.png --compare-frame 40 clip.mp4\n"
    "  filterhost -p tonvista shots/frame%04d.png graded/frame%04d.png\n"
    "  filterhost -p tonvista scans/page%03d.tif graded/page%03d.jpg\n"
    "  filterhost -p tonvista -c \"Config(10, 10, 80, 0, 0, 5, 0, -5)\" --print-config\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt bgra - | filterhost -p calmora --size 1920x1080 - - > out.bgra\n";

namespace {

// errno is cleared first because strtol sets it only on overflow; a stale ERANGE would otherwise
// refuse a good number. The base is 10 only, so 0x10 is refused. strtol skips leading blanks and
// takes a sign, so " 5" and "+5" pass, while "", "5x" and anything outside low..high throw.
// Example: ParseNumber("--threads", "65", 1, 64) throws naming --threads and '65'. Every caller's
// bounds fit in int, so the cast keeps the value.
int ParseNumber(const std::string& option, const std::string& text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high)
        throw UsageError(option + ": expected a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", found '" + text + "'");
    return static_cast<int>(value);
}

// The upper bound for the frame numbers taken by --frames, --compare-frame and --preview-frame.
constexpr long kMaxFrame = 2147483646L;

void ParseRange(const std::string& text, CommandLine& line) {
    // The first dash splits the range, so A must be a plain number. A leading dash (a negative A,
    // or - alone) is refused here, and in 3--5 the B part -5 fails ParseNumber's range.
    const size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0)
        throw UsageError("--frames: expected A-B or A- (frames counted from 0), found '" + text + "'");
    line.rangeFirst = ParseNumber("--frames", text.substr(0, dash), 0, kMaxFrame);
    const std::string last = text.substr(dash + 1);
    // An empty B, as in 10-, is stored as -1, meaning to the end. 3-3 is a range of one frame; 5-3
    // is refused just below.
    line.rangeLast = last.empty() ? -1 : ParseNumber("--frames", last, 0, kMaxFrame);
    if (line.rangeLast >= 0 && line.rangeLast < line.rangeFirst)
        throw UsageError("--frames: the last frame comes before the first in '" + text + "'");
}

std::string ParseRate(const std::string& text) {
    const size_t slash = text.find('/');
    // With no slash, substr(0, npos) takes the whole text as the numerator.
    const std::string top = text.substr(0, slash);
    char* end = nullptr;
    const double value = std::strtod(top.c_str(), &end);
    // The part before any slash must read fully as a decimal above 0 and at most 1000. A part
    // after a slash must be a whole number from 1 to 1000000, and ParseNumber throws its own
    // message when it is not. Example: 29.97 passes, while 0, 1001 and 25fps are refused.
    bool good = !top.empty() && *end == '\0' && value > 0 && value <= 1000;
    if (good && slash != std::string::npos) good = ParseNumber("--rate", text.substr(slash + 1), 1, 1000000) > 0;
    if (!good) throw UsageError("--rate: expected frames per second such as 25, 29.97 or 30000/1001, found '" + text + "'");
    // The text is returned as given, not the value read from it.
    return text;
}

std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> parts;
    // The text is split at any whitespace with no quoting, so a single encoder argument cannot
    // contain a blank; text of only blanks gives nothing.
    for (std::string word; words >> word;) parts.push_back(word);
    return parts;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> positional;
    bool optionsEnded = false;  // after "--" every argument is a file, "-dash.mp4" too
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // see the value again. An option that is last on the line throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(a + ": needs a value");
            return arguments[++i];
        };
        // An empty name is an unset variable, not a file: refused, never taken for "none".
        auto fileValue = [&]() -> const std::string& {
            const std::string& name = value();
            if (name.empty()) throw UsageError(a + ": the file name is empty");
            return name;
        };
        if (optionsEnded) {
            // After --, every argument goes to the file list, a second -- included.
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-p" || a == "--plugin") {
            // The plug-in name goes through fileValue, so an empty -p is refused. Each -c line
            // attaches to the most recent -p, in the order given.
            line.filters.push_back({fileValue(), {}});
        } else if (a == "-c" || a == "--config") {
            const std::string& text = value();
            if (line.filters.empty()) throw UsageError("-c: a Config line must follow the -p PLUGIN it is for");
            line.filters.back().configLines.push_back(text);
        } else if (a == "--size") {
            const std::string& text = value();
            // Either x or X separates the sides. An empty side, a third part as in 640x480x2, or a
            // side outside 1..kMaxFrameSide fails ParseNumber.
            const size_t x = text.find_first_of("xX");
            if (x == std::string::npos) throw UsageError("--size: expected WxH, found '" + text + "'");
            line.width = ParseNumber("--size", text.substr(0, x), 1, plugin_host::kMaxFrameSide);
            line.height = ParseNumber("--size", text.substr(x + 1), 1, plugin_host::kMaxFrameSide);
        } else if (a == "--first-frame") {
            // The first frame number may be negative. firstFrameGiven tells a given value, 0
            // included, from none.
            line.firstFrame = ParseNumber("--first-frame", value(), -2147483647L, 2147483647L);
            line.firstFrameGiven = true;
        } else if (a == "--frames") {
            ParseRange(value(), line);
        } else if (a == "--rate") {
            line.rate = ParseRate(value());
        } else if (a == "--threads") {
            line.threads = ParseNumber("--threads", value(), 1, 64);
        } else if (a == "--quiet" || a == "-q") {
            line.quiet = true;
        } else if (a == "--progress") {
            line.progressFile = fileValue();
        } else if (a == "--compare") {
            line.compareFile = fileValue();
        } else if (a == "--compare-frame") {
            line.compareFrame = ParseNumber("--compare-frame", value(), 0, kMaxFrame);
        } else if (a == "--lossless") {
            line.lossless = true;
        } else if (a == "--encoder-args") {
            // Repeated --encoder-args add to the list rather than replace it.
            const std::vector<std::string> words = SplitAtBlanks(value());
            line.encoderArgs.insert(line.encoderArgs.end(), words.begin(), words.end());
        } else if (a == "--no-audio" || a == "-an") {
            line.noAudio = true;
        } else if (a == "--no-subtitles" || a == "-sn") {
            line.noSubtitles = true;
        } else if (a == "--streams-from") {
            line.streamsFrom = fileValue();
        } else if (a == "--streams-start") {
            const std::string& text = value();
            char* end = nullptr;
            // strtod together with !(x >= 0) refuses negative values and NaN, while 0 is allowed.
            // A negative streamsStart is what the check after the loop reads as not given.
            line.streamsStart = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(line.streamsStart >= 0))
                throw UsageError("--streams-start: expected seconds such as 12.5, found '" + text + "'");
        } else if (a == "--print-config") {
            line.printConfig = true;
        } else if (a == "--configure") {
            // 0 means every dialog in chain order, and a given K is kept as 1 to 1000. A configure
            // value of 0 or more is how the checks after the loop see that --configure was given.
            line.configure = 0;
            // An optional K: a plain number right after it (an INPUT has a name or an extension).
            const bool numberFollows = i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                                       arguments[i + 1].find_first_not_of("0123456789") == std::string::npos;
            // Example: --configure 2 in.mp4 opens only the second dialog, and --configure 5000
            // in.mp4 is refused by the 1..1000 range. An INPUT named with digits alone right after
            // --configure is read as K.
            if (numberFollows) line.configure = ParseNumber("--configure", arguments[++i], 1, 1000);
        } else if (a == "--preview-frame") {
            line.previewFrame = ParseNumber("--preview-frame", value(), 0, kMaxFrame);
        } else if (a == "--save-chain") {
            line.saveChainFile = fileValue();
        } else if (a == "--chain") {
            line.chainFile = fileValue();
        } else if (a == "--chain-plugin-paths") {
            line.chainPluginPaths = true;
        } else if (a == "--list") {
            line.list = true;
        } else if (a == "--alpha") {
            line.alpha = true;
        } else if (a == "-y" || a == "--overwrite") {
            // Later options replace earlier ones, so -y followed by -n gives kNever, and --threads
            // 4 --threads 8 gives 8.
            line.overwrite = Overwrite::kAlways;
        } else if (a == "-n" || a == "--no-overwrite") {
            line.overwrite = Overwrite::kNever;
        } else if (a == "--strict") {
            line.strict = true;
        } else if (a == "-h" || a == "--help") {
            line.help = true;
        } else if (a == "--version") {
            line.version = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option '" + a + "' (see --help)");
        } else {
            positional.push_back(a);
        }
    }
    // help, version and list return before any file argument is checked, so stray or empty file
    // names do not stop them.
    if (line.help || line.version || line.list) return line;
    // Example: an unset INPUT in a script turns filterhost -p x "$INPUT" out.png into an empty
    // first file argument, which is refused here as INPUT.
    for (size_t k = 0; k < positional.size(); ++k)
        if (positional[k].empty())
            throw UsageError(std::string(k == 0 ? "INPUT" : k == 1 ? "OUTPUT" : "a file argument") +
                             " is empty (an unset variable?); give a file name, or - for raw frames");
    if (line.printConfig) {
        // --print-config takes INPUT when one is given and ignores any further file arguments.
        if (!positional.empty()) line.input = positional.front();
        return line;
    }
    if (line.configure >= 0) {
        // --configure takes one or two file arguments and returns before the --compare,
        // --streams-start and file-clash checks below.
        if (positional.empty() || positional.size() > 2)
            throw UsageError("--configure: expected INPUT [OUTPUT], found " + std::to_string(positional.size()) +
                             " file arguments (see --help)");
        line.input = positional[0];
        if (positional.size() == 2) line.output = positional[1];
        if (line.input == "-") throw UsageError("--configure needs an INPUT file, not raw frames on stdin");
        return line;
    }
    // previewFrame is refused only when above 0, so --preview-frame 0 without --configure passes.
    if (line.previewFrame > 0) throw UsageError("--preview-frame goes with --configure");
    // With --save-chain and no file arguments, the chain is only saved; any file arguments go on
    // to the normal checks.
    if (!line.saveChainFile.empty() && positional.empty()) return line;  // only the chain is saved
    // compareOnly means --compare with a single file argument, which has no OUTPUT. --compare with
    // two file arguments writes the comparison and the full output.
    const bool compareOnly = !line.compareFile.empty() && positional.size() == 1;
    if (positional.size() != 2 && !compareOnly)
        throw UsageError("expected INPUT and OUTPUT, found " + std::to_string(positional.size()) +
                         " file arguments (see --help)");
    line.input = positional[0];
    if (!compareOnly) line.output = positional[1];
    // Raw frames from stdin carry no size, so - as INPUT needs --size; a width of 0 is what this
    // reads as no --size.
    if (line.input == "-" && line.width == 0) throw UsageError("raw input (-) needs --size WxH");
    // These partner checks run after every argument was read, so the order of the options on the
    // line does not matter.
    if (line.compareFrame >= 0 && line.compareFile.empty()) throw UsageError("--compare-frame needs --compare FILE.png");
    if (line.streamsStart >= 0 && line.streamsFrom.empty()) throw UsageError("--streams-start goes with --streams-from FILE");
    // Two writers of one file: one would replace the other's work.
    if (!line.output.empty() && line.output != "-" && (line.compareFile == line.output || line.progressFile == line.output))
        throw UsageError(line.output + ": given as OUTPUT and as " +
                         (line.compareFile == line.output ? "--compare" : "--progress") + " file");
    // The OUTPUT test above leaves out -, since that is stdout rather than a file. This test
    // refuses one file given as both --compare and --progress; the empty check keeps two unset
    // names from matching.
    if (!line.compareFile.empty() && line.compareFile == line.progressFile)
        throw UsageError(line.compareFile + ": given as --compare and as --progress file");
    // The compare frame must lie inside --frames. With --frames 100-199, --compare-frame 40 is
    // refused; with 100-, any frame from 100 on is allowed.
    if (line.compareFrame >= 0 && (line.compareFrame < line.rangeFirst ||
                                   (line.rangeLast >= 0 && line.compareFrame > line.rangeLast)))
        throw UsageError("--compare-frame " + std::to_string(line.compareFrame) + " is outside --frames");
    return line;
}

}  // namespace filterhost

// filterhost: runs the filter plug-ins over PNG pictures or raw BGRA frames.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/command_line.h"
#include "runner/filter_chain.h"
#include "runner/frame_io.h"
#include "runner/output_file.h"
#include "runner/plugin_library.h"
#include "runner/program_folder.h"
#include "runner/script_call.h"

namespace runner {
namespace {

constexpr int kDefaultWidth = 640, kDefaultHeight = 480;  // --print-config without a size

enum class FileKind { kPng, kRaw, kStream };

// Classifies by "-" or by the extension after the last dot, ignoring case: out.PNG is PNG, and
// clip.bgra or clip.raw is raw frames. No extension, or any other one, throws UsageError naming
// the role.
FileKind KindOf(const std::string& path, const char* role) {
    if (path == "-") return FileKind::kStream;
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return FileKind::kPng;
    if (extension == "bgra" || extension == "raw") return FileKind::kRaw;
    throw UsageError(std::string(role) + " '" + path + "': unsupported kind; use .png, .bgra / .raw (raw frames) or -");
}

// Finds each -p plug-in in the plugins folder beside the program, or as a path. A plug-in that
// cannot be found is a usage error; the Config lines are passed along unchanged.
std::vector<FilterSpec> ResolvePlugins(const CommandLine& line) {
    const std::string folder = ProgramFolder() + "/plugins";
    std::vector<FilterSpec> specs;
    for (const FilterArgument& filter : line.filters) {
        const std::string path = FindPlugin(filter.plugin, folder);
        if (path.empty())
            throw UsageError("unknown plug-in '" + filter.plugin + "' (looked in " + folder +
                             "; known: motion, Zudevararirer, Calmora, Tonvista, or a path to a plug-in file)");
        specs.push_back({path, filter.configLines});
    }
    return specs;
}

void PrintConfig(FilterChain& chain) {
    for (size_t i = 0; i < chain.size(); ++i) {
        FilterInstance& instance = chain.instance(i);
        // One line per filter: the name and the Describe text run together, then a tab and the
        // saved Config line.
        std::printf("%s%s\t%s\n", instance.descriptor().name, instance.Describe().c_str(), instance.SaveScript().c_str());
    }
}

using FileCloser = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

int Run(const CommandLine& line) {
    // Help is answered before plug-ins are resolved, so it works even without a plugins folder.
    if (line.help) {
        std::fputs(kHelpText, stdout);
        return 0;
    }
    const std::vector<FilterSpec> specs = ResolvePlugins(line);

    if (line.printConfig) {
        int width = line.width, height = line.height;
        // Without --size, the PNG input (if given) sets the size the filters are initialised with;
        // otherwise 640 x 480 is used.
        if (width == 0 && !line.input.empty() && line.input != "-") {
            const Frame picture = ReadPng(line.input);
            width = picture.width();
            height = picture.height();
        }
        FilterChain chain(specs, width ? width : kDefaultWidth, height ? height : kDefaultHeight);
        PrintConfig(chain);
        return 0;
    }

    const FileKind inKind = KindOf(line.input, "INPUT");
    const FileKind outKind = KindOf(line.output, "OUTPUT");
    UseBinaryStdio();

    // Input: one PNG picture, or raw frames of --size until the end of the stream.
    std::optional<Frame> picture;
    std::FILE* rawIn = nullptr;
    FileCloser rawInFile(nullptr, std::fclose);
    int width = line.width, height = line.height;
    if (inKind == FileKind::kPng) {
        picture = ReadPng(line.input);
        width = picture->width();
        height = picture->height();
    } else {
        // A .bgra or .raw file passes the command-line check, which covers only -, so the size is
        // checked again here.
        if (width == 0) throw UsageError("raw input needs --size WxH");
        if (inKind == FileKind::kStream) {
            rawIn = stdin;
        } else {
            rawInFile.reset(std::fopen(line.input.c_str(), "rb"));
            if (!rawInFile) throw FrameIoError(line.input + ": " + std::strerror(errno));
            rawIn = rawInFile.get();
        }
    }

    FilterChain chain(specs, width, height);

    std::unique_ptr<OutputFile> output;
    std::FILE* out = stdout;
    FileCloser outFile(nullptr, std::fclose);
    if (outKind != FileKind::kStream) {
        // Output goes to a temporary path and takes its final name only at Commit, so a run that
        // fails earlier leaves nothing under that name.
        output = std::make_unique<OutputFile>(line.output);
        if (outKind == FileKind::kRaw) {
            outFile.reset(std::fopen(output->temporaryPath().c_str(), "wb"));
            if (!outFile) throw FrameIoError(line.output + ": " + std::strerror(errno));
            out = outFile.get();
        }
    }

    chain.Start();
    Frame input(width, height);
    int frameNumber = line.firstFrame, frames = 0;
    for (;;) {
        if (picture) {
            // A picture is processed exactly once; the second pass stops the loop.
            if (frames == 1) break;
            input = *picture;
        } else if (!ReadRawFrame(rawIn, input)) {
            break;
        }
        const Frame& result = chain.Process(input, frameNumber);
        if (outKind == FileKind::kPng) {
            // A PNG output holds a single frame, so a second raw frame is an error rather than an
            // overwrite.
            if (frames > 0) throw FrameIoError(line.output + ": a PNG file holds one frame; more arrived (write raw frames instead)");
            WritePng(output->temporaryPath(), result, line.alpha);
        } else {
            WriteRawFrame(out, result);
        }
        ++frames;
        ++frameNumber;
    }
    chain.End();
    // stdout is flushed too, so a failed write to a pipe is reported rather than lost.
    if (std::fflush(out) != 0) throw FrameIoError(line.output + ": write error");
    // Closed explicitly to check the result, which the deleter would discard along with any late
    // write error.
    if (outFile && std::fclose(outFile.release()) != 0) throw FrameIoError(line.output + ": write error");
    // Empty raw input into a PNG output leaves nothing written, so the run fails before Commit.
    if (outKind == FileKind::kPng && frames == 0) throw FrameIoError(line.input + ": no frame arrived");
    if (output) output->Commit();
    return 0;
}

}  // namespace
}  // namespace runner

int main(int argc, char** argv) {
    using namespace runner;
    // UsageError and ScriptError are caught before std::exception so they exit with 2; every other
    // failure exits with 1.
    try {
        return Run(ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 2;
    } catch (const ScriptError& e) {
        std::fprintf(stderr, "filterhost: bad Config line: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 1;
    }
}

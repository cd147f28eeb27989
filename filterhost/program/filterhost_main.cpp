// filterhost: runs the filter plug-ins over videos, PNG pictures and sequences, or raw BGRA frames.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "filterhost/frames/frame_io.h"
#include "filterhost/frames/media.h"
#include "filterhost/frames/output_file.h"
#include "plugin_host/filter_chain.h"
#include "plugin_host/plugin_library.h"
#include "plugin_host/script_call.h"
#include "filterhost/program/chain_file.h"
#include "filterhost/program/command_line.h"
#include "filterhost/program/config_text_notes.h"
#include "filterhost/program/configure_command.h"
#include "filterhost/program/filter_threads.h"
#include "filterhost/program/frame_pipeline.h"
#include "filterhost/program/progress.h"
#include "filterhost/program/video_output.h"
#include "filterhost/program/written_files.h"
#include "plugin_host/system/dynamic_library.h"
#include "platform/threads/band_pool.h"
#include "filterhost/system/platform_text.h"
#include "filterhost/system/files.h"
#include "filterhost/system/plugin_text.h"
#include "filterhost/system/program_folder.h"
#include "filterhost/system/signals.h"

namespace filterhost {
namespace {

constexpr int kDefaultWidth = 640, kDefaultHeight = 480;  // --print-config without a size

// Beside the program (the build, the Windows zip); else where an installed package keeps
// them, relative to the program so that any install prefix works.
std::string PluginFolder() {
    const std::filesystem::path program = ProgramFolder();
    const std::filesystem::path installed = program / ".." / "lib" / "filterhost" / "plugins";
    if (!std::filesystem::is_directory(program / "plugins") && std::filesystem::is_directory(installed))
        return installed.lexically_normal().string();
    return ProgramFolder() + "/plugins";
}

// An input's frames are made before any filter says what it thinks of their size.
void CheckFrameSize(const std::string& input, int width, int height) {
    if (width > plugin_host::kMaxFrameSide || height > plugin_host::kMaxFrameSide)
        throw FrameIoError(input + ": the frames are " + std::to_string(width) + "x" + std::to_string(height) +
                           ", larger than filterhost handles (at most " + std::to_string(plugin_host::kMaxFrameSide) +
                           " pixels a side)");
}

// The frame size a chain is set up for without running it: --size, else the input's, else a default.
struct FrameSize {
    int width, height;
};
FrameSize ChainFrameSize(const CommandLine& line) {
    int width = line.width, height = line.height;
    if (width == 0 && !line.input.empty() && line.input != "-") {
        SourceOptions options;
        options.needFrameCount = false;
        const auto source = OpenSource(line.input, options);
        width = source->width();
        height = source->height();
        CheckFrameSize(line.input, width, height);
    }
    return {width ? width : kDefaultWidth, height ? height : kDefaultHeight};
}

// --chain FILE's filters first, then those of -p.
CommandLine WithChainFile(CommandLine line) {
    if (line.chainFile.empty()) return line;
    std::vector<FilterArgument> filters = ReadChainFile(line.chainFile, line.chainPluginPaths);
    filters.insert(filters.end(), line.filters.begin(), line.filters.end());
    line.filters = filters;
    return line;
}

// What went to stdout must have arrived (a full disk, a closed pipe): a report cut short is a failure.
void FlushStdout() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw FrameIoError(std::string("stdout: write error (") + std::strerror(errno ? errno : EIO) + ")");
}

// The chain as arguments on stdout (after --configure) and in --save-chain's file.
void ReportChain(const CommandLine& line, const std::vector<FilterArgument>& filters, bool print) {
    if (print)
        for (const FilterArgument& filter : filters) std::printf("%s\n", ChainLine(filter).c_str());
    FlushStdout();
    if (!line.saveChainFile.empty()) WriteChainFile(line.saveChainFile, filters);
}

std::vector<plugin_host::FilterRequest> ResolvePlugins(const CommandLine& line) {
    const std::string folder = PluginFolder();
    std::vector<plugin_host::FilterRequest> requests;
    for (const FilterArgument& filter : line.filters) {
        const std::string path = plugin_host::FindPlugin(filter.plugin, folder);
        if (path.empty())
            throw UsageError("unknown plug-in '" + filter.plugin + "' (looked in " + folder +
                             "; known: motion, Zudevararirer, Calmora, Tonvista, or a path to a plug-in file; see --list)");
        requests.push_back({path, filter.configLines});
    }
    return requests;
}

void PrintConfig(plugin_host::FilterChain& chain) {
    for (size_t i = 0; i < chain.size(); ++i) {
        plugin_host::FilterInstance& instance = chain.instance(i);
        // Name and summary for the reader in UTF-8; the save line keeps the plug-in's bytes.
        std::printf("%s\t%s\n", PluginTextToUtf8(std::string(instance.descriptor().name) + instance.Describe()).c_str(),
                    instance.SaveScript().c_str());
    }
}

// One note on stderr for each Config line whose text a filter does not read as written; once a
// run (--save-chain and the render both set a chain up).
void NoteUnreadConfigText(plugin_host::FilterChain& chain, const std::vector<plugin_host::FilterRequest>& requests) {
    static bool noted = false;
    if (noted) return;
    noted = true;
    for (size_t i = 0; i < chain.size() && i < requests.size(); ++i)
        for (const std::string& note : UnreadConfigText(chain.instance(i).descriptor(), requests[i].configLines))
            std::fprintf(stderr, "filterhost: note: %s\n", note.c_str());
}

// "0iis" -> "(int, int, string)".
std::string Signature(const char* signature) {
    std::string text = "(";
    for (const char* c = signature && *signature ? signature + 1 : ""; *c; ++c)
        text += std::string(text.size() > 1 ? ", " : "") + (*c == 'i' ? "int" : *c == 's' ? "string" : std::string(1, *c));
    return text + ")";
}

int ListPlugins() {
    const std::string folder = PluginFolder();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extension == plugin_host::kPluginSuffix) files.push_back(entry.path());
    }
    if (error) throw FrameIoError(folder + ": " + error.message());
    std::sort(files.begin(), files.end());
    if (files.empty()) std::printf("no plug-ins in %s\n", folder.c_str());
    int failures = 0;
    for (const auto& file : files) {
        const std::string plugin = file.stem().string();
        try {
            plugin_host::PluginLibrary library(file.string());
            const plugin_api::FilterDescriptor& filter = library.filter();
            std::printf("%s: %s - %s\n", plugin.c_str(), PluginTextToUtf8(filter.name).c_str(),
                        PluginTextToUtf8(filter.description ? filter.description : "").c_str());
            std::printf("    settings dialog: %s\n", filter.configure ? "yes" : kNoDialogText);
            if (filter.scriptObject && filter.scriptObject->functions)
                for (const plugin_api::ScriptFunction* f = filter.scriptObject->functions; f->name; ++f)
                    std::printf("    %s%s\n", f->name, Signature(f->signature).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "filterhost: %s\n", e.what());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

// The input and output of one frame side by side on a black canvas.
void WriteComparison(const std::string& path, const plugin_host::Frame& before, const plugin_host::Frame& after) {
    plugin_host::Frame canvas(before.width() + after.width(), std::max(before.height(), after.height()));
    canvas.Fill(0);
    for (int y = 0; y < before.height(); ++y) std::copy_n(before.Row(y), before.width(), canvas.Row(y));
    for (int y = 0; y < after.height(); ++y) std::copy_n(after.Row(y), after.width(), canvas.Row(y) + before.width());
    WritePng(path, canvas, false);
}

// Which input frames a run reads, and the numbers the filters see.
struct FramePlan {
    long long last = -1;          // the last input frame to read; -1: to the end
    long long compareIndex = -1;  // the input frame --compare shows; -1: none
    long long total = -1;         // frames to run; -1: not known beforehand (a pipe)
    int firstNumber = 0;          // the frame number of the first frame run
};

// --frames A-B, cut short where --compare alone needs no more.
FramePlan PlanFrames(const CommandLine& line) {
    FramePlan plan;
    plan.last = line.rangeLast;
    if (!line.compareFile.empty()) plan.compareIndex = line.compareFrame >= 0 ? line.compareFrame : line.rangeFirst;
    if (line.output.empty()) plan.last = plan.compareIndex;
    plan.firstNumber = line.firstFrameGiven ? line.firstFrame : line.rangeFirst;
    return plan;
}

// The number of frames to run, where the input's length or the range tells it.
void CountFrames(const CommandLine& line, const FrameSource& source, FramePlan& plan) {
    if (source.frameCount() >= 0) {
        const long long end = plan.last >= 0 ? std::min(plan.last + 1, source.frameCount()) : source.frameCount();
        plan.total = std::max(0LL, end - line.rangeFirst);
        if (line.rangeFirst > 0 && plan.total == 0)
            throw FrameIoError(line.input + ": --frames starts at " + std::to_string(line.rangeFirst) +
                               ", but the input has " + std::to_string(source.frameCount()) + " frames");
    } else if (plan.last >= 0) {
        plan.total = plan.last + 1 - line.rangeFirst;
    }
}

// One chain per worker, each with its own instances; no more workers than frames.
struct Workers {
    plugin_host::PluginCache plugins;  // declared first: the chains end before their libraries unload
    std::vector<std::unique_ptr<plugin_host::FilterChain>> chains;
};

std::unique_ptr<Workers> MakeWorkers(const CommandLine& line, const std::vector<plugin_host::FilterRequest>& requests,
                                     const FramePlan& plan, int width, int height) {
    int threads = line.threads > 0 ? line.threads : platform::UsableProcessors();
    if (requests.empty()) threads = 1;
    if (plan.total >= 0) threads = static_cast<int>(std::max(1LL, std::min<long long>(threads, plan.total)));
    ShareCoresWithFilters(threads);  // before any instance runs a frame
    auto workers = std::make_unique<Workers>();
    for (int i = 0; i < threads; ++i)
        workers->chains.push_back(std::make_unique<plugin_host::FilterChain>(requests, width, height, workers->plugins));
    return workers;
}

// What a run writes: the output, the --compare picture, the progress.
struct RunOutputs {
    std::unique_ptr<FrameSink> sink;
    std::unique_ptr<OutputFile> comparison;
    bool compared = false;
};

// Reads, filters and writes the planned frames in order; returns how many were read.
long long RunFrames(const CommandLine& line, const FramePlan& plan, FrameSource& source, Workers& workers,
                    RunOutputs& outputs, Progress& progress) {
    if (line.rangeFirst > 0) source.Skip(line.rangeFirst);
    for (auto& c : workers.chains) c->Start();
    std::vector<plugin_host::FilterChain*> chains;
    for (auto& c : workers.chains) chains.push_back(c.get());
    FramePipeline pipeline(chains);
    long long read = 0;
    // A raw file is read by position: the workers read their frames side by side.
    FramePipeline::ReadFrameAt readAt;
    if (source.CanReadAt())
        readAt = [&](long long index, plugin_host::Frame& frame) {
            if (plan.last >= 0 && line.rangeFirst + index > plan.last) return false;
            return source.ReadAt(index, frame);
        };
    const long long count = pipeline.Run(
        [&](plugin_host::Frame& frame) {
            if (plan.last >= 0 && line.rangeFirst + read > plan.last) {
                source.StopEarly();
                return false;
            }
            if (!source.Read(frame)) return false;
            ++read;
            return true;
        },
        [&](const plugin_host::Frame* input, const plugin_host::Frame& output, long long index) {
            if (outputs.sink) outputs.sink->Write(output);
            if (outputs.comparison && line.rangeFirst + index == plan.compareIndex) {
                try {
                    WriteComparison(outputs.comparison->temporaryPath(), *input, output);
                } catch (const FrameIoError& e) {
                    throw FrameIoError(outputs.comparison->ShownName(e.what()));
                }
                outputs.compared = true;
            }
            progress.FrameDone();
        },
        plan.firstNumber, plan.compareIndex >= 0 ? plan.compareIndex - line.rangeFirst : -1, readAt);
    for (auto& c : workers.chains) c->End();
    if (count == 0 && line.rangeFirst > 0)
        throw FrameIoError(line.input + ": no frame from " + std::to_string(line.rangeFirst) + " on (the input is shorter)");
    return readAt ? count : read;
}

// A raw file shorter than one frame is said so before any frame is made: a frame of --size
// can be a thousand times larger than the file.
void CheckRawLength(const std::string& input, const FrameSource& source) {
    const MediaKind kind = KindOf(input);
    if (source.frameCount() != 0 || (kind != MediaKind::kRaw && kind != MediaKind::kStream)) return;
    std::error_code error;
    const uintmax_t bytes = std::filesystem::is_regular_file(input, error) ? std::filesystem::file_size(input, error) : 0;
    if (error || bytes == 0) return;
    throw FrameIoError(input + ": incomplete frame (the input holds " + std::to_string(bytes) + " bytes, a frame of " +
                       std::to_string(source.width()) + "x" + std::to_string(source.height()) + " is " +
                       std::to_string(4ULL * static_cast<unsigned>(source.width()) * static_cast<unsigned>(source.height())) + ")");
}

// A picture too large for PNG is refused before any frame runs, not after the work.
void CheckPngOutputs(const CommandLine& line, int width, int height, const plugin_host::FilterChain& chain) {
    const MediaKind kind = KindOf(line.output);
    if (!line.output.empty() && (kind == MediaKind::kPng || kind == MediaKind::kPngSequence))
        CheckPngWritable(line.output, chain.outputWidth(), chain.outputHeight(), line.alpha);
    if (!line.compareFile.empty())
        CheckPngWritable(line.compareFile, width + chain.outputWidth(), std::max(height, chain.outputHeight()), false);
}

// A run over frames: plan, open, set the workers up, run the frames, commit the outputs.
int RenderFrames(const CommandLine& line, const std::vector<plugin_host::FilterRequest>& requests) {
    InstallStopSignals();
    FramePlan plan = PlanFrames(line);
    // The input's frame count serves a run to its end only (progress, workers).
    SourceOptions sourceOptions{line.width, line.height, line.rate};
    sourceOptions.needFrameCount = plan.last < 0;
    sourceOptions.firstFrame = line.rangeFirst;
    std::unique_ptr<FrameSource> source = OpenSource(line.input, sourceOptions);
    CheckFrameSize(line.input, source->width(), source->height());
    if (line.rangeFirst == 0) CheckRawLength(line.input, *source);
    CountFrames(line, *source, plan);
    std::unique_ptr<Workers> workers = MakeWorkers(line, requests, plan, source->width(), source->height());
    const plugin_host::FilterChain& chain = *workers->chains.front();
    NoteUnreadConfigText(*workers->chains.front(), requests);

    RunOutputs outputs;
    if (!line.output.empty()) {
        SinkOptions options;
        options.rate = source->rate();
        options.lossless = line.lossless;
        options.alpha = line.alpha;
        options.encoderArgs = line.encoderArgs;
        if (KindOf(line.output) == MediaKind::kVideo) KeepWhatFiltersDoNotTouch(line, *source, plan.last, options);
        outputs.sink = CreateSink(line.output, chain.outputWidth(), chain.outputHeight(), options);
    }
    CheckPngOutputs(line, source->width(), source->height(), chain);
    if (!line.compareFile.empty()) outputs.comparison = std::make_unique<OutputFile>(line.compareFile);
    Progress progress(plan.total, line.quiet, line.progressFile);

    const long long read = RunFrames(line, plan, *source, *workers, outputs, progress);
    if (outputs.comparison && !outputs.compared)
        throw FrameIoError(line.input + ": no frame " + std::to_string(plan.compareIndex) +
                           " to compare (the input has " + std::to_string(line.rangeFirst + read) + " frames)");
    if (outputs.sink) outputs.sink->Finish();
    if (outputs.comparison) outputs.comparison->Commit();
    try {
        progress.Finish();
    } catch (const FrameIoError& e) {
        throw FrameIoError(std::string(e.what()) + "; the outputs are complete");
    }
    return 0;
}

int Run(const CommandLine& given) {
    if (given.help) {
        std::fputs(kHelpText, stdout);
        return 0;
    }
    if (given.version) {
        std::printf("filterhost %s\n", FILTERS_VERSION);
        return 0;
    }
    if (given.list) return ListPlugins();
    CommandLine line = WithChainFile(given);
    std::vector<plugin_host::FilterRequest> requests = ResolvePlugins(line);
    // Before anything is opened for writing. Raw frames on stdin leave no answer to read there.
    CheckWrittenFiles(line);
    ConfirmOverwrites(line, StdinIsTerminal() && line.input != "-");

    if (line.configure >= 0) {
        if (line.filters.empty()) throw UsageError("--configure: no filter to configure (-p PLUGIN or --chain FILE)");
        if (static_cast<size_t>(line.configure) > line.filters.size())
            throw UsageError("--configure " + std::to_string(line.configure) + ": the chain has " +
                             std::to_string(line.filters.size()) + " filters");
        std::vector<FilterArgument> configured;
        ShareCoresWithFilters(1);  // the preview renders one frame at a time: bands of rows
        if (const int status = ConfigureChain(line, requests, configured)) return status;
        ReportChain(line, configured, true);
        if (line.output.empty()) return 0;
        line.filters = configured;
        requests = ResolvePlugins(line);
    } else if (!line.saveChainFile.empty()) {
        // The chain as its filters save it (the lines checked, in the form they print).
        const FrameSize size = ChainFrameSize(line);
        plugin_host::FilterChain chain(requests, size.width, size.height);
        NoteUnreadConfigText(chain, requests);
        ReportChain(line, CurrentSettings(chain, line.filters), false);
        if (line.input.empty()) return 0;
    }

    if (line.printConfig) {
        const FrameSize size = ChainFrameSize(line);
        plugin_host::FilterChain chain(requests, size.width, size.height);
        NoteUnreadConfigText(chain, requests);
        PrintConfig(chain);
        return 0;
    }
    return RenderFrames(line, requests);
}

}  // namespace
}  // namespace filterhost

int main(int argc, char** argv) {
    using namespace filterhost;
    ShowUtf8OnConsole();
    try {
        const int status = Run(ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
        FlushStdout();  // --help, --list, --print-config: what they print must have arrived
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 2;
    } catch (const plugin_host::ScriptError& e) {
        std::fprintf(stderr, "filterhost: bad Config line: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "filterhost: out of memory (the frames, the filters' work or an input was too large "
                             "for this machine)\n");
        return 1;
    } catch (const std::exception& e) {
        // A stop request may surface as any failure (a broken read, a child that ended): say it plainly.
        if (StopSignal() != 0) {
            std::fprintf(stderr, "filterhost: %s\n", StopSignal() == 2 ? "interrupted" : "terminated");
            return 128 + StopSignal();
        }
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 1;
    }
}

// Filters run in order, each one's output the next one's input.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host/frame.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace plugin_host {

struct FilterRequest {
    std::string plugin;                    ///< path of the plug-in file
    std::vector<std::string> configLines;  ///< replayed after Init, in order
};

/// Loaded plug-ins by path, shared by chains built from the same filters.
using PluginCache = std::map<std::string, std::shared_ptr<PluginLibrary>>;

class FilterChain {
public:
    /// Loads the plug-ins (or takes them from `cache`, adding what it loads), makes one instance per request (Init with the size that reaches it),
    /// replays the Config lines and works out every filter's output size.
    /// Throws std::runtime_error (loading) or ScriptError (a bad line, naming the filter).
    FilterChain(const std::vector<FilterRequest>& requests, int sourceWidth, int sourceHeight, PluginCache& cache);
    FilterChain(const std::vector<FilterRequest>& requests, int sourceWidth, int sourceHeight);
    ~FilterChain();

    int sourceWidth() const { return sourceWidth_; }
    int sourceHeight() const { return sourceHeight_; }
    int outputWidth() const { return outputSizes_.empty() ? sourceWidth_ : outputSizes_.back().width; }
    int outputHeight() const { return outputSizes_.empty() ? sourceHeight_ : outputSizes_.back().height; }
    /// Bytes per memory row of the last filter's output (4 * width without filters).
    int outputPitch() const { return outputSizes_.empty() ? 4 * sourceWidth_ : outputSizes_.back().pitch; }
    size_t size() const { return instances_.size(); }
    FilterInstance& instance(size_t i) { return *instances_[i]; }

    void Start();
    void End();
    /// Runs every filter on `input` (which must have the chain's source size); the result
    /// stays valid until the next call. Throws std::runtime_error when a filter's Run fails.
    const Frame& Process(const Frame& input, int frameNumber);
    /// After Process, exchanges the last filter's output with `frame` when that has the output's
    /// size and pitch, so a caller keeps the result without a copy (and the chain writes its next
    /// result into `frame`'s memory). Returns false, changing nothing, otherwise or without filters.
    bool SwapOutput(Frame& frame);

private:
    int sourceWidth_, sourceHeight_;
    PluginCache libraries_;
    std::vector<std::shared_ptr<PluginLibrary>> instanceLibraries_;  // keep each module loaded while its instance lives
    std::vector<std::unique_ptr<FilterInstance>> instances_;
    std::vector<FilterInstance::Size> outputSizes_;
    // Made on the first Process, by the thread that runs the chain: a first touch of fresh
    // memory is costly, and chains built one after another would pay it one after another.
    std::vector<Frame> outputs_;
    bool started_ = false;
};

}  // namespace plugin_host

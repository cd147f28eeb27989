// Filters run in order, each one's output the next one's input.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/filter_instance.h"
#include "runner/frame.h"
#include "runner/plugin_library.h"

namespace runner {

struct FilterSpec {
    std::string plugin;                    ///< path of the plug-in file
    std::vector<std::string> configLines;  ///< replayed after Init, in order
};

class FilterChain {
public:
    /// Loads the plug-ins, makes one instance per spec (Init with the size that reaches it),
    /// replays the Config lines and works out every filter's output size.
    /// Throws std::runtime_error (loading) or ScriptError (a bad line, naming the filter).
    FilterChain(const std::vector<FilterSpec>& specs, int sourceWidth, int sourceHeight);
    ~FilterChain();

    int outputWidth() const { return outputs_.empty() ? sourceWidth_ : outputs_.back().width(); }
    int outputHeight() const { return outputs_.empty() ? sourceHeight_ : outputs_.back().height(); }
    size_t size() const { return instances_.size(); }
    FilterInstance& instance(size_t i) { return *instances_[i]; }

    void Start();
    void End();
    /// Runs every filter on `input` (which must have the chain's source size); the result
    /// stays valid until the next call. Throws std::runtime_error when a filter's Run fails.
    const Frame& Process(const Frame& input, int frameNumber);

private:
    int sourceWidth_, sourceHeight_;
    std::map<std::string, std::shared_ptr<PluginLibrary>> libraries_;
    std::vector<std::shared_ptr<PluginLibrary>> instanceLibraries_;  // keep each module loaded while its instance lives
    std::vector<std::unique_ptr<FilterInstance>> instances_;
    std::vector<Frame> outputs_;
    bool started_ = false;
};

}  // namespace runner

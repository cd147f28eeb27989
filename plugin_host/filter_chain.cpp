/*
 * Builds a chain of filter instances from requests, loading each plug-in once per path through a
 * shared cache, and runs frames through the instances in order. The constructor passes each
 * filter's output size on to the next instance's Init and Prepare, checks that size and records
 * it. Process makes one output frame per filter on its first call and feeds each output to the
 * next filter. Start comes before Process, End or the destructor closes the started instances, and
 * SwapOutput hands out the last output without a copy when sizes and pitch match.
 */
#include "plugin_host/filter_chain.h"

#include <cstdint>
#include <stdexcept>

#include "plugin_host/script_call.h"

namespace plugin_host {

// Loads into the chain's own map instead of a cache shared with other chains.
FilterChain::FilterChain(const std::vector<FilterRequest>& requests, int sourceWidth, int sourceHeight)
    : FilterChain(requests, sourceWidth, sourceHeight, libraries_) {}

FilterChain::FilterChain(const std::vector<FilterRequest>& requests, int sourceWidth, int sourceHeight, PluginCache& cache)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
    int width = sourceWidth, height = sourceHeight;
    for (const FilterRequest& request : requests) {
        // operator[] inserts an empty pointer for a path not seen yet, which the next line fills;
        // a path already loaded through this cache reuses its library.
        std::shared_ptr<PluginLibrary>& library = cache[request.plugin];
        if (!library) library = std::make_shared<PluginLibrary>(request.plugin);
        // One reference per instance keeps the module loaded while the instance lives, whatever
        // happens to the cache.
        instanceLibraries_.push_back(library);
        // Init sees width x height, which is the previous filter's output size, or the source size
        // for the first filter.
        auto instance = std::make_unique<FilterInstance>(library->filter(), width, height);
        for (const std::string& line : request.configLines) {
            try {
                instance->Configure(line);
            } catch (const ScriptError& e) {
                // The filter's name is put in front of the message so the error shows which
                // filter's line failed; other exceptions pass through unchanged.
                throw ScriptError(std::string(library->filter().name) + ": " + e.what());
            }
        }
        // Without Param the output equals the input, e.g. 640x480 in gives 640x480 with pitch
        // 2560.
        const FilterInstance::Size out = instance->Prepare(width, height);
        // In 64 bits: a plug-in may answer any int, and 4 x width can pass what an int holds.
        if (out.width < 0 || out.height < 0 || out.pitch < int64_t{4} * out.width)
            throw std::runtime_error(std::string(library->filter().name) + ": output size " +
                                     std::to_string(out.width) + "x" + std::to_string(out.height) + " (pitch " +
                                     std::to_string(out.pitch) + ") is not usable");
        // Caps each side at kMaxFrameSide and the pitch at 8 bytes per pixel of that side (131072
        // bytes), so Process never allocates more than 131072 bytes by 16384 rows for one output.
        if (out.width > kMaxFrameSide || out.height > kMaxFrameSide || out.pitch > int64_t{8} * kMaxFrameSide)
            throw std::runtime_error(std::string(library->filter().name) + ": output size " +
                                     std::to_string(out.width) + "x" + std::to_string(out.height) +
                                     " is larger than filterhost handles (at most " + std::to_string(kMaxFrameSide) +
                                     " pixels a side)");
        // outputSizes_, outputs_ and instances_ grow together, so index i names the same filter in
        // all three; the frame stays empty until the first Process.
        outputSizes_.push_back(out);
        outputs_.emplace_back();
        instances_.push_back(std::move(instance));
        width = out.width;
        height = out.height;
    }
}

// When the chain is still started, every instance's End runs before its Deinit.
FilterChain::~FilterChain() {
    if (started_) End();
    instances_.clear();  // instances go before the modules that own their code
}

void FilterChain::Start() {
    for (size_t i = 0; i < instances_.size(); ++i) {
        if (const int result = instances_[i]->Start(); result != 0) {
            while (i > 0) instances_[--i]->End();  // the ones started before it end as in a run
            throw std::runtime_error(std::string(instances_[i]->descriptor().name) + ": Start failed (returned " +
                                     std::to_string(result) + ")");
        }
    }
    // Set only after every Start succeeded, so after a failed Start the destructor does not call
    // End.
    started_ = true;
}

void FilterChain::End() {
    // Ends each instance in chain order.
    for (auto& instance : instances_) instance->End();
    started_ = false;
}

// current moves from the input to each filter's output in turn, so filter i reads filter i-1's
// frame; with no filters the input itself is returned.
const Frame& FilterChain::Process(const Frame& input, int frameNumber) {
    const Frame* current = &input;
    for (size_t i = 0; i < instances_.size(); ++i) {
        if (outputs_[i].bitmap().data == nullptr)  // made once; SwapOutput trades only frames of its size
            outputs_[i] = Frame(outputSizes_[i].width, outputSizes_[i].height, outputSizes_[i].pitch);
        // A nonzero Run result stops the pass with an exception; outputs of earlier filters keep
        // what they were given.
        if (instances_[i]->Run(*current, outputs_[i], frameNumber) != 0)
            throw std::runtime_error(std::string(instances_[i]->descriptor().name) + ": Run failed");
        current = &outputs_[i];
    }
    return *current;
}

bool FilterChain::SwapOutput(Frame& frame) {
    // Refuses when there is no filter, when Process has not yet made the last output, or when
    // frame's width, height or pitch differ, because the chain writes its next result into
    // whatever frame ends up in outputs_.back().
    if (outputs_.empty() || outputs_.back().bitmap().data == nullptr || frame.width() != outputWidth() ||
        frame.height() != outputHeight() || frame.pitch() != outputPitch())
        return false;
    std::swap(frame, outputs_.back());
    return true;
}

}  // namespace plugin_host

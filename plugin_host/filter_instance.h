// One instance of a registered filter, driven the way the host drives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"
#include "plugin_host/frame.h"
#include "plugin_host/recording_preview.h"

namespace plugin_host {

class FilterInstance {
public:
    /// Allocates zero-filled, 16-byte aligned instance data of the registered size and
    /// calls Init with a source bitmap of `sourceWidth` x `sourceHeight` already set.
    FilterInstance(const plugin_api::FilterDescriptor& descriptor, int sourceWidth, int sourceHeight);
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    const plugin_api::FilterDescriptor& descriptor() const { return descriptor_; }
    void* data() { return data_; }
    template <class Settings> Settings& settings() { return *static_cast<Settings*>(data_); }

    /// Parses and checks a "Config(...)" line, then calls the script handler.
    /// Throws ScriptError (the instance is unchanged then).
    void Configure(const std::string& line);
    std::string Describe();
    std::string SaveScript();

    /// Output size for a source of this size: Param when the filter has one, else the same.
    /// Also sets the source size the next Run gets.
    struct Size { int width, height, pitch; };
    Size Prepare(int sourceWidth, int sourceHeight);
    int Start();
    int End();
    /// Runs one frame; `destination` must have the prepared output size.
    int Run(const Frame& source, Frame& destination, int frameNumber);

    /// Calls Configure (the settings dialog, where the filter has one) owned by `parent`;
    /// 1, as a cancel, when the filter has no Configure.
    int OpenConfigure(plugin_api::WindowHandle parent = nullptr);
    RecordingPreview& preview() { return preview_; }
    /// Hands `preview` to the filter's callbacks in place of the recording one. The instance
    /// keeps every preview it was given: a filter may keep the pointer in its settings after
    /// its dialog ends (and a restored copy of them may hold an older one).
    void UsePreview(std::shared_ptr<plugin_api::PreviewControl> preview) {
        context_.preview = preview.get();
        previews_.push_back(std::move(preview));
    }
    /// A copy of the instance data, and putting one back: how the host undoes a cancelled dialog.
    std::vector<unsigned char> CopyData() const;
    void RestoreData(const std::vector<unsigned char>& copy);
    plugin_api::FilterContext& context() { return context_; }

private:
    const plugin_api::FilterDescriptor& descriptor_;
    void* data_ = nullptr;
    size_t dataSize_ = 0;
    plugin_api::FrameBitmap source_{};
    plugin_api::FrameBitmap destination_{};
    plugin_api::FrameState frameState_{};
    RecordingPreview preview_;
    std::vector<std::shared_ptr<plugin_api::PreviewControl>> previews_;  // kept until the instance ends
    plugin_api::FilterContext context_{};
};

/// Host functions as our host hands them to callbacks.
const plugin_api::HostFunctions& PluginHostFunctions();

}  // namespace plugin_host

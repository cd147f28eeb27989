#include "filterhost/preview/configure_flow.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "filterhost/preview/live_preview.h"

namespace filterhost {

plugin_host::Frame RunFirstFilters(plugin_host::FilterChain& chain, size_t count, const plugin_host::Frame& frame, int frameNumber) {
    plugin_host::Frame current = frame;
    for (size_t i = 0; i < count && i < chain.size(); ++i) {
        plugin_host::FilterInstance& filter = chain.instance(i);
        const plugin_host::FilterInstance::Size size = filter.Prepare(current.width(), current.height());
        plugin_host::Frame output(size.width, size.height, size.pitch);
        filter.Start();
        const int failed = filter.Run(current, output, frameNumber);
        filter.End();
        if (failed != 0) throw std::runtime_error(std::string(filter.descriptor().name) + ": the filter failed on the preview frame");
        current = output;
    }
    return current;
}

int ConfigureFilter(plugin_host::FilterChain& chain, size_t index, const plugin_host::Frame& frame, int frameNumber, HWND parent) {
    plugin_host::FilterInstance& filter = chain.instance(index);
    const plugin_host::Frame before = RunFirstFilters(chain, index, frame, frameNumber);
    // Instance data may own memory (Tetrafold's maps): the copy is taken while the filter is
    // ended and owns none, so restoring it brings no pointer back.
    filter.End();
    const std::vector<unsigned char> saved = filter.CopyData();
    const auto preview = std::make_shared<LivePreview>(filter, before, frameNumber);
    filter.UsePreview(preview);
    const int result = filter.OpenConfigure(parent);
    preview->Finish();  // the window closed and the filter ended, whatever the dialog left
    // The host keeps what the dialog changed only when it was confirmed; what a cancelled
    // dialog built goes with End before the old settings come back.
    if (result != 0) {
        filter.End();
        filter.RestoreData(saved);
    }
    return result;
}

}  // namespace filterhost

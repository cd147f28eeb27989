/*
 * Reads frame --preview-frame of INPUT and sets up one chain at that frame's size. It then opens,
 * in chain order, the dialog of each filter asked for, and reads the chain's current settings back
 * into configured. An input shorter than the preview frame throws before any chain exists.
 */
#include <cstdio>
#include <memory>

#include "filterhost/frames/media.h"
#include "filterhost/preview/configure_flow.h"
#include "filterhost/program/chain_file.h"
#include "filterhost/program/configure_command.h"
#include "filterhost/system/errors.h"

namespace filterhost {

int ConfigureChain(const CommandLine& line, const std::vector<plugin_host::FilterRequest>& requests,
                   std::vector<FilterArgument>& configured) {
    const std::unique_ptr<FrameSource> source = OpenSource(line.input, {line.width, line.height, line.rate});
    if (line.previewFrame > 0) source->Skip(line.previewFrame);
    plugin_host::Frame frame(source->width(), source->height());
    if (!source->Read(frame))
        throw FrameIoError(line.input + ": no frame " + std::to_string(line.previewFrame) + " to preview");
    plugin_host::FilterChain chain(requests, frame.width(), frame.height());
    // --configure 0 opens every dialog, and K opens only the K-th, counted from 1, so filter i
    // matches when K equals i + 1. Run has already refused any K beyond the number of filters.
    for (size_t i = 0; i < chain.size(); ++i)
        if (line.configure == 0 || static_cast<size_t>(line.configure) == i + 1)
            ConfigureFilter(chain, i, frame, line.previewFrame, nullptr);
    configured = CurrentSettings(chain, line.filters);
    return 0;
}

}  // namespace filterhost

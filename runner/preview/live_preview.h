// Our host's real PreviewControl (Windows only): a dialog's preview button opens a window
// beside it with the frame before the filter and after it, rendered with the dialog's
// current settings.
#pragma once

#include <windows.h>

#include <functional>

#include "host/filter_interface.h"
#include "runner/frames/frame.h"
#include "runner/plugins/filter_instance.h"
#include "runner/preview/preview_window.h"

namespace runner {

class LivePreview final : public host::PreviewControl {
public:
    /// Previews `filter` on `before` (the frame that reaches it) as frame number `frameNumber`.
    LivePreview(FilterInstance& filter, Frame before, int frameNumber);
    ~LivePreview();

    bool TogglePreview(host::WindowHandle dialog) override;
    void RefreshPreview() override;
    void RebuildPreview() override;
    void TearDownPreview() override;
    void AttachPreviewButton(host::WindowHandle button) override;
    void ClosePreview() override;
    // Slots the host interface reserves: nothing to do.
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved4() override {}

    /// After the dialog: closes the window, ends the filter and lets go of the button.
    void Finish();

    bool shown() const { return window_.open(); }
    const PreviewWindow& window() const { return window_; }
    /// The filter's output as last rendered (empty before the first render).
    const Frame& after() const { return after_; }
    /// A Run that failed while rendering (0: none).
    int failure() const { return failure_; }

private:
    void Render();
    void StartFilter();
    void EndFilter();
    void ShowButtonText();

    FilterInstance& filter_;
    const Frame before_;
    int frameNumber_;
    PreviewWindow window_;
    HWND button_ = nullptr;
    Frame after_;
    bool started_ = false;
    FilterInstance::Size startedSize_{0, 0, 0};
    int failure_ = 0;
};

}  // namespace runner

// Our host's real PreviewControl (Windows only): a dialog's preview button opens a window
// beside it with the frame before the filter and after it, rendered with the dialog's
// current settings.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "plugin_api/filter_interface.h"
#include "plugin_host/frame.h"
#include "plugin_host/filter_instance.h"
#include "filterhost/preview/preview_window.h"

namespace filterhost {

class LivePreview final : public plugin_api::PreviewControl {
public:
    /// Previews `filter` on `before` (the frame that reaches it) as frame number `frameNumber`.
    LivePreview(plugin_host::FilterInstance& filter, plugin_host::Frame before, int frameNumber);
    ~LivePreview();

    // Called from inside the plug-in's dialog: nothing may unwind through the plug-in's frames,
    // so each reports a failure on stderr, keeps it for failureText(), and returns.
    bool TogglePreview(plugin_api::WindowHandle dialog) noexcept override;
    void RefreshPreview() noexcept override;
    void RebuildPreview() noexcept override;
    void TearDownPreview() noexcept override;
    void AttachPreviewButton(plugin_api::WindowHandle button) noexcept override;
    void ClosePreview() noexcept override;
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
    const plugin_host::Frame& after() const { return after_; }
    /// A Run that failed while rendering (0: none).
    int failure() const { return failure_; }
    /// What the last failed callback reported ("" when none failed).
    const std::string& failureText() const { return failureText_; }

private:
    template <typename Action>
    void Guarded(const char* callback, Action action) noexcept;
    void Close();
    void Render();
    void StartFilter();
    void EndFilter();
    void ShowButtonText();

    plugin_host::FilterInstance& filter_;
    const plugin_host::Frame before_;
    int frameNumber_;
    PreviewWindow window_;
    HWND button_ = nullptr;
    plugin_host::Frame after_;
    bool started_ = false;
    plugin_host::FilterInstance::Size startedSize_{0, 0, 0};
    int failure_ = 0;
    std::string failureText_;
};

}  // namespace filterhost

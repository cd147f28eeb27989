/*
 * Acts as the preview control for a plug-in's dialog. The dialog's callbacks open or close a
 * PreviewWindow. Each render runs the filter with its current settings on the stored before frame,
 * then shows before and after side by side. started_ and startedSize_ keep Start and End paired:
 * the filter starts once for the open window and ends when the window closes or the dialog asks
 * for a teardown. Each callback runs inside Guarded, which turns an exception into failureText_
 * and a line on stderr.
 */
#include "filterhost/preview/live_preview.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace filterhost {

LivePreview::LivePreview(plugin_host::FilterInstance& filter, plugin_host::Frame before, int frameNumber)
    : filter_(filter), before_(std::move(before)), frameNumber_(frameNumber) {}

LivePreview::~LivePreview() { Finish(); }

void LivePreview::Finish() {
    ClosePreview();
    button_ = nullptr;
}

// Each public caller clears failureText_ just before this, so a non-empty text after the action
// means this call failed and is printed once.
template <typename Action>
void LivePreview::Guarded(const char* callback, Action action) noexcept {
    try {
        action();
    } catch (const std::exception& e) {
        failureText_ = std::string(callback) + ": " + e.what();
    } catch (...) {
        failureText_ = std::string(callback) + ": unknown failure";
    }
    if (!failureText_.empty()) std::fprintf(stderr, "filterhost: preview: %s\n", failureText_.c_str());
}

bool LivePreview::TogglePreview(plugin_api::WindowHandle dialog) noexcept {
    failureText_.clear();
    Guarded("TogglePreview", [&] {
        if (window_.open()) {
            Close();
        } else {
            window_.Open(static_cast<HWND>(dialog));
            StartFilter();
            Render();
        }
    });
    // This sits outside Guarded, so the button text follows the window's real state even after a
    // failed open or close.
    ShowButtonText();
    return window_.open();
}

void LivePreview::RefreshPreview() noexcept {
    failureText_.clear();
    Guarded("RefreshPreview", [&] {
        if (window_.open()) Render();
    });
}

void LivePreview::RebuildPreview() noexcept {
    failureText_.clear();
    Guarded("RebuildPreview", [&] {
        if (!window_.open()) return;
        EndFilter();
        StartFilter();
        Render();
    });
}

void LivePreview::TearDownPreview() noexcept {
    failureText_.clear();
    Guarded("TearDownPreview", [&] { EndFilter(); });
}

void LivePreview::AttachPreviewButton(plugin_api::WindowHandle button) noexcept {
    button_ = static_cast<HWND>(button);
    ShowButtonText();
}

void LivePreview::ClosePreview() noexcept {
    failureText_.clear();
    Guarded("ClosePreview", [&] { Close(); });
}

void LivePreview::Close() {
    EndFilter();
    window_.Close();
    ShowButtonText();
}

// The filter's Param sets the output size from the current settings; a new size needs
// the filter started again, as the host does before a run.
void LivePreview::Render() {
    const plugin_host::FilterInstance::Size size = filter_.Prepare(before_.width(), before_.height());
    // Example: a setting that changes the output from 320x240 to 640x480 makes Prepare return a
    // new size, so the filter is ended and started again at that size before it runs.
    if (started_ && (size.width != startedSize_.width || size.height != startedSize_.height || size.pitch != startedSize_.pitch)) {
        EndFilter();
        StartFilter();
    }
    if (!started_) StartFilter();
    after_ = plugin_host::Frame(size.width, size.height, size.pitch);
    failure_ = filter_.Run(before_, after_, frameNumber_);
    window_.Show(before_, after_);
}

void LivePreview::StartFilter() {
    if (started_) return;
    startedSize_ = filter_.Prepare(before_.width(), before_.height());
    filter_.Start();
    started_ = true;
}

void LivePreview::EndFilter() {
    if (!started_) return;
    filter_.End();
    started_ = false;
}

void LivePreview::ShowButtonText() {
    if (button_ && IsWindow(button_)) SetWindowTextA(button_, window_.open() ? "Hide preview" : "Show preview");
}

}  // namespace filterhost

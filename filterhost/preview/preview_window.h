// The preview window beside a filter's dialog (Windows only): the frame before the filter
// and after it, side by side, scaled to fit the window as it is resized.
#pragma once

#include <windows.h>

#include "plugin_host/frame.h"

namespace filterhost {

class PreviewWindow {
public:
    PreviewWindow() = default;
    ~PreviewWindow() { Close(); }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    /// Opens the window owned by `dialog`, to the right of it (left when there is no room),
    /// at the pictures' own size when that fits the screen. Throws std::runtime_error.
    void Open(HWND dialog);
    /// Shows `before` and `after` side by side (heights may differ) and repaints at once.
    void Show(const plugin_host::Frame& before, const plugin_host::Frame& after);
    void Close();
    bool open() const { return window_ != nullptr; }
    HWND handle() const { return window_; }
    /// The picture as shown at its own size: before | after on black.
    const plugin_host::Frame& canvas() const { return canvas_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();

    HWND window_ = nullptr;
    plugin_host::Frame canvas_;
};

/// The window class name, for finding the window from outside.
extern const char* const kPreviewWindowClass;

}  // namespace filterhost

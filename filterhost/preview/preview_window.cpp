/*
 * Shows a filter's before and after frames side by side in a tool window owned by the dialog. Open
 * creates the window beside the dialog but leaves it hidden. A Show made while the canvas is still
 * empty builds the canvas, sizes the window to it and makes it visible; later Shows only rebuild
 * the canvas and repaint. Paint stretches the canvas over the client area. Close destroys the
 * window and empties the canvas, so the next Show sizes the window again.
 */
#include "filterhost/preview/preview_window.h"

#include <algorithm>
#include <stdexcept>

namespace filterhost {

const char* const kPreviewWindowClass = "FilterhostPreview";

namespace {

constexpr int kGap = 8;  // pixels between the dialog and the window

void RegisterClassOnce(WNDPROC procedure) {
    // The lambda runs once per process and its result is kept, so a failed registration makes
    // every later Open throw without trying again.
    static const bool registered = [procedure] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kPreviewWindowClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    if (!registered) throw std::runtime_error("cannot register the preview window class");
}

}  // namespace

LRESULT CALLBACK PreviewWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the PreviewWindow passed as the last CreateWindowExA argument. Storing
    // it in GWLP_USERDATA lets later messages find their object. Messages that arrive before it
    // see a null self, hence the check under WM_PAINT.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (!self) break;
        self->Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers the whole client area
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);  // scaled again to the new size
        return 0;
    case WM_CLOSE:
        return 0;  // the dialog's button owns opening and closing (Alt+F4 too)
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PreviewWindow::Open(HWND dialog) {
    if (window_) return;
    RegisterClassOnce(&PreviewWindow::Procedure);
    // Resizable, with no close box: the dialog's button opens and closes it.
    const DWORD style = WS_CAPTION | WS_THICKFRAME;
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kPreviewWindowClass, "Preview: before | after", style, CW_USEDEFAULT,
                              CW_USEDEFAULT, 320, 240, dialog, nullptr, GetModuleHandleA(nullptr), this);
    if (!window_) throw std::runtime_error("cannot create the preview window");
    RECT placed{};
    GetWindowRect(dialog, &placed);
    // The window is only moved here, not sized: the first Show sets its size from the pictures,
    // and it stays hidden until then.
    SetWindowPos(window_, nullptr, placed.right + kGap, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PreviewWindow::Show(const plugin_host::Frame& before, const plugin_host::Frame& after) {
    const bool first = canvas_.width() == 0;
    // Example: a 640x480 before and a 320x240 after give a 960x480 canvas, with the after picture
    // starting at column 640.
    canvas_ = plugin_host::Frame(before.width() + after.width(), std::max(before.height(), after.height()));
    for (int y = 0; y < before.height(); ++y) std::copy_n(before.Row(y), before.width(), canvas_.Row(y));
    for (int y = 0; y < after.height(); ++y) std::copy_n(after.Row(y), after.width(), canvas_.Row(y) + before.width());
    if (!window_) return;
    if (first) {
        // The pictures' own size when it fits beside the dialog, else scaled down to fit the screen.
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        RECT frame{0, 0, canvas_.width(), canvas_.height()};
        const DWORD style = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE));
        AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
        RECT at{};
        GetWindowRect(window_, &at);
        int width = frame.right - frame.left, height = frame.bottom - frame.top;
        // Room runs from the window's top-left corner to the work area's far edges, but is never
        // below 160x120. Example: an outer size of 2000x600 with 1000x800 of room scales by
        // min(0.5, 1.33) = 0.5, giving 1000x300 with the proportions kept.
        const int roomX = std::max(160, static_cast<int>(work.right - at.left)), roomY = std::max(120, static_cast<int>(work.bottom - at.top));
        if (width > roomX || height > roomY) {
            const double scale = std::min(static_cast<double>(roomX) / width, static_cast<double>(roomY) / height);
            width = static_cast<int>(width * scale);
            height = static_cast<int>(height * scale);
        }
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // SW_SHOWNOACTIVATE keeps the keyboard focus in the dialog.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

void PreviewWindow::Close() {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    canvas_ = plugin_host::Frame();
}

// The canvas scaled to fit, keeping its proportions, centred on black. At its own size the
// pixels are copied unchanged.
void PreviewWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    const int areaWidth = client.right, areaHeight = client.bottom;
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (canvas_.width() > 0 && canvas_.height() > 0 && areaWidth > 0 && areaHeight > 0) {
        const double scale = std::min(static_cast<double>(areaWidth) / canvas_.width(),
                                      static_cast<double>(areaHeight) / canvas_.height());
        // Example: an 800x600 client area and a 960x480 canvas give a scale of min(0.833, 1.25).
        // The picture is drawn at 800x400 from (0, 100). The +0.5 rounds, and the minimum of 1
        // keeps a tiny window drawing something.
        const int width = std::max(1, static_cast<int>(canvas_.width() * scale + 0.5));
        const int height = std::max(1, static_cast<int>(canvas_.height() * scale + 0.5));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        // pitch is in bytes and each pixel takes four, so this width makes the bitmap's row stride
        // match the frame's, padding included. Only canvas_.width() columns are drawn.
        info.bmiHeader.biWidth = canvas_.pitch() / 4;
        info.bmiHeader.biHeight = canvas_.height();  // bottom-up, as the frame's rows are
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // HALFTONE averages pixels when shrinking. GDI requires SetBrushOrgEx after switching to
        // HALFTONE.
        SetStretchBltMode(dc, width < canvas_.width() ? HALFTONE : COLORONCOLOR);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        // A positive biHeight reads rows bottom-up from the lowest address, so the bits are handed
        // over starting at the canvas's last row.
        StretchDIBits(dc, (areaWidth - width) / 2, (areaHeight - height) / 2, width, height, 0, 0, canvas_.width(),
                      canvas_.height(), canvas_.Row(canvas_.height() - 1), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(window_, &paint);
}

}  // namespace filterhost

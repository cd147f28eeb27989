// dialog_picture PLUGIN OUTPUT.png: opens the plug-in's settings dialog as the host
// does and saves a picture of it, copied from the screen.
// dialog_picture PLUGIN OUTPUT.png --preview FRAME.png [LINE]: the dialog as filterhost
// --configure opens it on FRAME.png (after the Config LINE), its preview shown beside it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialog_support/dialog_driver.h"
#include "filterhost/frames/frame_io.h"
#include "plugin_host/filter_chain.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"
#include "filterhost/preview/configure_flow.h"
#include "filterhost/preview/preview_window.h"

namespace {

// EnumChildWindows callback that stops at the first child whose text is exactly "Show preview". It
// stores that child's handle through the LPARAM, which points at an HWND. Returning FALSE ends the
// walk; when no child matches, the HWND stays null.
BOOL CALLBACK FindPreviewButton(HWND child, LPARAM found) {
    char text[64] = {};
    GetWindowTextA(child, text, sizeof text);
    if (std::strcmp(text, "Show preview") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The dialog with its preview window beside it, in one picture.
bool SaveDialogWithPreview(const char* plugin, const char* output, const char* framePath, const char* line) {
    // The frame is read first so the chain is sized by the frame's own width and height rather
    // than a fixed source size.
    const plugin_host::Frame frame = filterhost::ReadPng(framePath);
    std::vector<std::string> lines;
    // Without LINE the filter gets no Config lines at all, not an empty one.
    if (line) lines.push_back(line);
    // A chain of exactly one filter, this plug-in, with its Config lines.
    plugin_host::FilterChain chain({{plugin, lines}}, frame.width(), frame.height());
    dialogtest::ParentWindow parent;
    bool saved = false;
    dialogtest::DriveDialog([&] { return filterhost::ConfigureFilter(chain, 0, frame, 0, parent.handle()); },
                            [&](HWND dialog) {
                                HWND button = nullptr;
                                EnumChildWindows(dialog, &FindPreviewButton, reinterpret_cast<LPARAM>(&button));
                                // Without such a button no click happens, and when no preview
                                // window is then found, nothing is saved, so main reports that it
                                // could not save.
                                if (button) SendMessageA(button, BM_CLICK, 0, 0);
                                HWND preview = FindWindowA(filterhost::kPreviewWindowClass, nullptr);
                                if (preview) {
                                    // The picture is copied from screen pixels, so the dialog is
                                    // raised and repainted synchronously first; an overlapping or
                                    // unpainted window would otherwise show in it.
                                    SetForegroundWindow(dialog);
                                    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
                                    RECT a{}, b{};
                                    GetWindowRect(dialog, &a);
                                    GetWindowRect(preview, &b);
                                    // The union of both window rectangles. For example, a dialog
                                    // at (100,100)-(400,300) and a preview at (410,100)-(1050,580)
                                    // give (100,100)-(1050,580), which also takes in whatever lies
                                    // on screen between them.
                                    const RECT both{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                                                    std::max(a.bottom, b.bottom)};
                                    saved = dialogtest::SaveScreenPicture(both, output);
                                }
                                // Posting Cancel closes the dialog once this callback returns, so
                                // DriveDialog finds it closed instead of failing; the settings are
                                // not kept.
                                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                            });
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // The argc >= 5 test comes before argv[3] is read, so the index is always valid. A lone
    // "--preview" with argc 4 falls through to the usage message.
    const bool withPreview = argc >= 5 && argc <= 6 && std::string(argv[3]) == "--preview";
    if (argc != 3 && !withPreview) {
        std::fprintf(stderr, "usage: dialog_picture PLUGIN OUTPUT.png [--preview FRAME.png [LINE]]\n");
        // Exit codes: 2 for wrong usage, 1 for any other failure, 0 once the picture is saved.
        return 2;
    }
    // Checked before the plug-in is loaded, so a missing display is reported as such rather than
    // as a dialog that never shows.
    const std::string problem = dialogtest::DisplayProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "dialog_picture: %s\n", problem.c_str());
        return 1;
    }
    try {
        plugin_host::PluginLibrary library(argv[1]);
        // A plug-in without a configure entry has no dialog to picture.
        if (library.filter().configure == nullptr) {
            std::fprintf(stderr, "dialog_picture: %s has no settings dialog\n", argv[1]);
            return 1;
        }
        bool saved = false;
        if (withPreview) {
            saved = SaveDialogWithPreview(argv[1], argv[2], argv[4], argc == 6 ? argv[5] : nullptr);
        } else {
            // Without a frame, the dialog is opened on a fixed 720 x 480 source.
            plugin_host::FilterInstance instance(library.filter(), 720, 480);
            dialogtest::ParentWindow parent;
            dialogtest::DriveDialog([&] { return instance.OpenConfigure(parent.handle()); },
                                    [&](HWND dialog) {
                                        SetForegroundWindow(dialog);
                                        saved = dialogtest::SaveWindowPicture(dialog, argv[2]);
                                        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                                    });
        }
        if (!saved) {
            std::fprintf(stderr, "dialog_picture: could not save %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dialog_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}

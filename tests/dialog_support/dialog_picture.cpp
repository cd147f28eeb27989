// dialog_picture PLUGIN OUTPUT.png: opens the plug-in's settings dialog as the host
// does and saves a picture of it, copied from the screen.
#include <windows.h>

#include <cstdio>
#include <string>

#include "dialog_support/dialog_driver.h"
#include "runner/plugins/filter_instance.h"
#include "runner/plugins/plugin_library.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_picture PLUGIN OUTPUT.png\n");
        return 2;
    }
    const std::string problem = dialogtest::DisplayProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "dialog_picture: %s\n", problem.c_str());
        return 1;
    }
    try {
        runner::PluginLibrary library(argv[1]);
        if (library.filter().configure == nullptr) {
            std::fprintf(stderr, "dialog_picture: %s has no settings dialog\n", argv[1]);
            return 1;
        }
        runner::FilterInstance instance(library.filter(), 720, 480);
        dialogtest::ParentWindow parent;
        bool saved = false;
        dialogtest::DriveDialog([&] { return instance.OpenConfigure(parent.handle()); },
                                [&](HWND dialog) {
                                    SetForegroundWindow(dialog);
                                    saved = dialogtest::SaveWindowPicture(dialog, argv[2]);
                                    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                                });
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

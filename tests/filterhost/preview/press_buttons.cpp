// press_buttons ID...: waits (up to 120 s) for another program's dialog to show, then
// clicks its buttons in order, as a user would; exits 3 when "Show preview" (the first
// ID) opened no preview window. Drives filterhost.exe --configure from outside.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    HWND dialog = nullptr;
    for (int waited = 0; dialog == nullptr && waited < 120000; waited += 200) {
        EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) Sleep(200);
    }
    if (!dialog) {
        std::fprintf(stderr, "press_buttons: no dialog appeared\n");
        return 2;
    }
    Sleep(500);  // the dialog's own initialisation ends first
    for (int i = 1; i < argc; ++i) {
        HWND button = GetDlgItem(dialog, std::atoi(argv[i]));
        if (!button) {
            std::fprintf(stderr, "press_buttons: no button %s\n", argv[i]);
            return 2;
        }
        SendMessageA(button, BM_CLICK, 0, 0);
        if (i == 1 && argc > 2 && FindWindowA("FilterhostPreview", nullptr) == nullptr) {
            std::fprintf(stderr, "press_buttons: no preview window after button %s\n", argv[i]);
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return 3;
        }
    }
    return 0;
}

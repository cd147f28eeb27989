/*
 * Binds the platform-neutral dialog layer to Win32. Win32Runner::RunModal registers the common
 * control classes once, then runs the dialog template modally and hands over the DialogProcedure's
 * address as the creation parameter. Procedure stores that address in the window's DWLP_USER slot
 * on WM_INITDIALOG. For each later message it wraps the window in a short-lived Win32Controls and
 * forwards initialise, command, scroll and static-colour messages to the procedure, which reads
 * and writes the controls through that wrapper. Win32System maps the remaining services onto the
 * module path, path resolution, debugger output, program start, shell open, the colour chooser and
 * GDI brushes.
 */
#include "platform/dialog/win32_dialog.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

namespace dialog {
namespace {

// The layer's names for the system's numbers (the native build has no windows.h) are the system's.
static_assert(kOk == IDOK && kCancel == IDCANCEL);
// OnCommand receives HIWORD(w) unchanged, so each notification code must equal its Win32 value or
// the procedure would misread commands.
static_assert(kButtonClicked == BN_CLICKED && kListSelectionChange == CBN_SELCHANGE && kEditSetFocus == EN_SETFOCUS &&
              kEditKillFocus == EN_KILLFOCUS && kEditChange == EN_CHANGE && kEditUpdate == EN_UPDATE);
// Beep hands its argument straight to MessageBeep, so this flag must be the Win32 one itself.
static_assert(kBeepQuestion == MB_ICONQUESTION);

// Holds only the dialog handle and sends each call to the child with the given id, so an instance
// per message keeps no state of its own.
class Win32Controls final : public DialogControls {
public:
    explicit Win32Controls(HWND dialog) : dialog_(dialog) {}

    WindowHandle DialogWindow() override { return dialog_; }
    WindowHandle ControlWindow(int id) override { return GetDlgItem(dialog_, id); }
    void SetTrackbarRange(int id, int minimum, int maximum, bool redraw) override {
        // MAKELONG puts minimum in the low word and maximum in the high word, so each is cut to 16
        // bits; wParam asks for a redraw.
        Send(id, TBM_SETRANGE, redraw, MAKELONG(minimum, maximum));
    }
    void SetTrackbarTickFrequency(int id, int frequency) override { Send(id, TBM_SETTICFREQ, frequency, 0); }
    void SetTrackbarPosition(int id, int position, bool redraw) override { Send(id, TBM_SETPOS, redraw, position); }
    int TrackbarPosition(int id) override { return static_cast<int>(Send(id, TBM_GETPOS, 0, 0)); }
    void SetText(int id, const std::string& text) override { SetDlgItemTextA(dialog_, id, text.c_str()); }
    std::string Text(int id, int maxCharacters) override {
        // One extra byte holds the terminator: maxCharacters 10 gives 11 bytes and at most 10
        // characters back; zero or negative gives 1 byte and an empty string.
        std::vector<char> buffer(static_cast<size_t>(maxCharacters > 0 ? maxCharacters : 0) + 1, '\0');
        const UINT length = GetDlgItemTextA(dialog_, id, buffer.data(), static_cast<int>(buffer.size()));
        // The reported length excludes the terminator; clamping it to size - 1 keeps the string
        // inside the buffer.
        return std::string(buffer.data(), length < buffer.size() ? length : buffer.size() - 1);
    }
    bool ReadInteger(int id, bool isSigned, int32_t& value) override {
        BOOL translated = FALSE;
        const UINT result = GetDlgItemInt(dialog_, id, &translated, isSigned);
        // Empty, non-numeric or out-of-range text leaves `value` untouched.
        if (!translated) return false;
        // For signed reads the UINT carries the two's-complement bits, so the cast restores
        // negative numbers.
        value = static_cast<int32_t>(result);
        return true;
    }
    bool IsChecked(int id) override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    void SetChecked(int id, bool checked) override { CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED); }
    void AddListItem(int id, const std::string& text) override {
        Send(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void SelectListItem(int id, int index) override { Send(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
    int ListSelection(int id) override { return static_cast<int>(Send(id, CB_GETCURSEL, 0, 0)); }
    void SetFocus(int id) override { ::SetFocus(GetDlgItem(dialog_, id)); }
    void Beep(unsigned sound) override { MessageBeep(sound); }
    void RedrawNow(int id) override {
        // RDW_UPDATENOW paints before returning, so the change shows while the caller keeps
        // working.
        RedrawWindow(GetDlgItem(dialog_, id), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    // DialogBoxParamA hands `result` back to RunModal once the procedure returns.
    void EndDialog(int result) override { ::EndDialog(dialog_, result); }

private:
    LRESULT Send(int id, UINT message, WPARAM w, LPARAM l) { return SendDlgItemMessageA(dialog_, id, message, w, l); }
    HWND dialog_;
};

INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The procedure object travels as the creation parameter and stays with the window.
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, l);
    auto* procedure = reinterpret_cast<DialogProcedure*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find DWLP_USER still empty and get the dialog
    // manager's default handling.
    if (procedure == nullptr) return FALSE;
    Win32Controls controls(window);
    try {
        switch (message) {
        case WM_INITDIALOG:
            // TRUE lets the system give the default control focus; FALSE means the procedure has
            // placed focus itself.
            return procedure->OnInitialise(controls);
        case WM_COMMAND:
            // LOWORD is the control id, HIWORD the notification code compared with kButtonClicked
            // and the other constants.
            return procedure->OnCommand(controls, LOWORD(w), HIWORD(w));
        case WM_HSCROLL:
        case WM_VSCROLL:
            // A scroll bar of the window itself has no control: id 0.
            return procedure->OnScroll(controls, l ? GetDlgCtrlID(reinterpret_cast<HWND>(l)) : 0,
                                       message == WM_VSCROLL);
        case WM_CTLCOLORSTATIC:
            // The returned brush paints the static control's background; a null brush leaves
            // default handling.
            return reinterpret_cast<INT_PTR>(
                procedure->OnStaticColour(controls, GetDlgCtrlID(reinterpret_cast<HWND>(l))));
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;  // nothing may unwind into the system's dialog manager
    }
}

void RegisterCommonControls() {
    // A function-local static runs the registration once per process, even with concurrent first
    // calls.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
}

}  // namespace

int Win32Runner::RunModal(DialogProcedure& procedure) {
    RegisterCommonControls();
    // Returns the value given to EndDialog, or -1 when the dialog cannot be created.
    return static_cast<int>(DialogBoxParamA(static_cast<HINSTANCE>(module_), MAKEINTRESOURCEA(templateId_),
                                            static_cast<HWND>(parent_), &Procedure,
                                            reinterpret_cast<LPARAM>(&procedure)));
}

std::string Win32System::ProgramPath(int capacity) {
    std::vector<char> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1), '\0');
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that filled the buffer was cut short.
    if (length == 0 || length >= buffer.size()) return "";
    return std::string(buffer.data(), length);
}

std::string Win32System::FullPath(const std::string& path, int capacity) {
    std::vector<char> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1), '\0');
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
    // When the buffer is too small, GetFullPathNameA returns the size it needs including the
    // terminator, so length >= size marks a result that did not fit.
    if (length == 0 || length >= buffer.size()) return "";
    return std::string(buffer.data(), length);
}

void Win32System::DebugOutput(const std::string& text) { OutputDebugStringA(text.c_str()); }

void Win32System::StartProgram(const std::string& commandLine) { WinExec(commandLine.c_str(), SW_SHOW); }

void Win32System::OpenDocument(WindowHandle owner, const std::string& path) {
    ShellExecuteA(static_cast<HWND>(owner), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// CC_RGBINIT opens the chooser on `colour`; the 16 custom colours are read and written in the
// caller's array, so edits persist across calls. On cancel `colour` is unchanged.
bool Win32System::ChooseColour(WindowHandle owner, uint32_t& colour, uint32_t (&customColours)[16]) {
    CHOOSECOLORA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = static_cast<HWND>(owner);
    chooser.rgbResult = colour;
    chooser.lpCustColors = reinterpret_cast<COLORREF*>(customColours);
    chooser.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&chooser)) return false;
    colour = chooser.rgbResult;
    return true;
}

// The caller owns the returned brush and releases it with DeleteBrush.
void* Win32System::CreateSolidBrush(uint32_t colour) { return ::CreateSolidBrush(colour); }

void Win32System::DeleteBrush(void* brush) { DeleteObject(static_cast<HBRUSH>(brush)); }

}  // namespace dialog

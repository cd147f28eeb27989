// Driving a plug-in's real dialog under Windows (or wine): a real parent window,
// the dialog opened through the plug-in's Configure, a user acting on it from a
// timer inside its modal loop with the messages real controls send, the dialog
// template read back from the module's resources, and imports of a loaded module
// replaced so that what the dialog starts outside itself is observed, not started.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace dialogtest {

/// "" when windows can be shown; else why not (no X display for wine).
std::string DisplayProblem();

/// A real, shown top-level window to own the dialogs.
class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    HWND handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};

/// Runs `open` (which shows a modal dialog, e.g. a plug-in's Configure) and, once the dialog
/// is shown, `user` on it from a timer in the modal loop. Returns what `open` returned.
/// A dialog that never shows, or that `user` leaves open (then closed with Cancel), fails the test.
int DriveDialog(const std::function<int()>& open, const std::function<void(HWND dialog)>& user);

/// From inside `user`: answers the next other dialog of this thread that appears (a system
/// chooser) with `answer`, which must close it. Call before the click that opens it.
void AnswerNextDialog(HWND mainDialog, std::function<void(HWND dialog)> answer);

// The messages a user's actions send.
void Drag(HWND dialog, int trackbarId, int position);  ///< TBM_SETPOS, then the scroll messages of a drag
void Click(HWND dialog, int buttonId);                 ///< BM_CLICK
void TypeText(HWND dialog, int editId, const std::string& text);
void FocusOn(HWND dialog, int controlId);
void ChooseEntry(HWND dialog, int listId, int index);  ///< CB_SETCURSEL, then the selection change

// Reading controls back.
int TrackbarPosition(HWND dialog, int id);
int TrackbarMinimum(HWND dialog, int id);
int TrackbarMaximum(HWND dialog, int id);
std::string ControlText(HWND dialog, int id);
std::wstring ControlTextWide(HWND dialog, int id);
bool IsTicked(HWND dialog, int id);
std::vector<std::string> ListEntries(HWND dialog, int id);
int ListSelection(HWND dialog, int id);
int FocusedId(HWND dialog);

/// One item of a dialog template, as the resource stores it.
struct TemplateItem {
    int id;                 ///< -1 for controls the code does not address
    std::string className;  ///< "button", "edit", "static", "combobox", or the class name as written
    std::string text;       ///< UTF-8; "#n" for a resource ordinal (an icon)
    DWORD style;
    int x, y, width, height;
};
struct DialogTemplate {
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string caption, fontName;
    int fontSize = 0;
    WORD language = 0;
    std::vector<TemplateItem> items;
};
/// Reads dialog resource `id` of `module` (standard template form). Throws std::runtime_error.
DialogTemplate ReadDialogTemplate(HMODULE module, int id);

/// Checks the live dialog against its template: every control with an id exists with the
/// template's class, text and place (place and size mapped from dialog units separately).
/// Returns the differences, one line each.
std::vector<std::string> LiveDifferences(HWND dialog, const DialogTemplate& dialogTemplate);

/// Replaces `function`, imported by `module` from `dll`, with `replacement`; returns the
/// original, or null when the module does not import it.
void* ReplaceImport(HMODULE module, const char* dll, const char* function, void* replacement);

/// An import replaced for as long as this lives; `replaced()` false when the module lacks it.
class ImportReplacement {
public:
    ImportReplacement(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportReplacement();
    ImportReplacement(const ImportReplacement&) = delete;
    ImportReplacement& operator=(const ImportReplacement&) = delete;
    bool replaced() const { return original_ != nullptr; }

private:
    HMODULE module_;
    const char* dll_;
    const char* function_;
    void* original_;
};

/// A stand-in for GetModuleFileNameA that reports `ProgramPathForTests()` as the program's
/// path, with the real function's truncation.
DWORD WINAPI FakeModuleFileName(HMODULE module, LPSTR buffer, DWORD size);
std::string& ProgramPathForTests();

/// A plug-in's real dialog in a test: the plug-in loaded from `pluginPath` as the host loads
/// it, one instance on a `width` x `height` source, and a real parent window. Fails at once,
/// saying why, when no window can be shown.
class RealDialogTest : public ::testing::Test {
protected:
    RealDialogTest(const std::string& pluginPath, int width, int height);
    void SetUp() override;
    /// Opens the dialog through Configure, owned by the parent, and lets `user` act on it.
    int Open(const std::function<void(HWND)>& user);
    /// The names of the preview calls so far, in order.
    std::vector<std::string> PreviewCalls();
    /// The host's window that owns the dialogs (made once a display is known to be there).
    HWND ParentHandle() const { return parent_ ? parent_->handle() : nullptr; }

    plugin_host::PluginLibrary library;
    plugin_host::FilterInstance instance;
    HMODULE module = nullptr;  ///< the loaded plug-in, for its resources and imports

private:
    std::unique_ptr<ParentWindow> parent_;
};

/// Copies the dialog's pixels from the screen into a PNG file. False on failure.
bool SaveWindowPicture(HWND window, const std::string& path);
/// Copies a rectangle of the screen into a PNG file. False on failure.
bool SaveScreenPicture(const RECT& area, const std::string& path);

}  // namespace dialogtest

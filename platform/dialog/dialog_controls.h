// The dialog layer: what a settings dialog's decisions see of its controls and
// of the system around it. Each filter's dialog is plain C++ written against
// these interfaces; the Windows build binds them to real controls (win32_dialog),
// the tests to an in-memory set (memory_dialog).
#pragma once

#include <cstdint>
#include <string>

#include "plugin_api/filter_interface.h"

namespace dialog {

using plugin_api::WindowHandle;

/// The OK and Cancel buttons' ids, as the system numbers them (IDOK, IDCANCEL); the dialog
/// manager also sends Cancel for the Escape key.
constexpr int kOk = 1;
constexpr int kCancel = 2;

/// Notification codes a control sends with its command, as the system numbers them.
constexpr int kButtonClicked = 0;        ///< a push button or check box was clicked
constexpr int kListSelectionChange = 1;  ///< a drop-down list's selection changed
constexpr int kEditSetFocus = 0x0100;
constexpr int kEditKillFocus = 0x0200;   ///< the box lost the keyboard focus
constexpr int kEditChange = 0x0300;      ///< the box's text changed (typed or set)
constexpr int kEditUpdate = 0x0400;      ///< the box's text is about to be shown changed

/// The question-mark system sound.
constexpr unsigned kBeepQuestion = 0x20;

/// Access to the controls of one open dialog, addressed by control id.
class DialogControls {
public:
    virtual WindowHandle DialogWindow() = 0;
    virtual WindowHandle ControlWindow(int id) = 0;

    /// Range as the system takes it in one message: both ends as signed 16-bit values.
    virtual void SetTrackbarRange(int id, int minimum, int maximum, bool redraw) = 0;
    virtual void SetTrackbarTickFrequency(int id, int frequency) = 0;
    virtual void SetTrackbarPosition(int id, int position, bool redraw) = 0;
    virtual int TrackbarPosition(int id) = 0;

    /// Sets a control's text; an edit box then notifies the dialog of the change.
    virtual void SetText(int id, const std::string& text) = 0;
    /// The first `maxCharacters` characters of a control's text.
    virtual std::string Text(int id, int maxCharacters) = 0;
    /// Reads the text as a decimal integer the way the system's dialog reader does.
    /// False when the text is not such a number.
    virtual bool ReadInteger(int id, bool isSigned, int32_t& value) = 0;

    virtual bool IsChecked(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    virtual void AddListItem(int id, const std::string& text) = 0;
    /// Selects entry `index`; an index outside the list leaves no entry selected.
    virtual void SelectListItem(int id, int index) = 0;
    /// The selected entry, or -1 when none is.
    virtual int ListSelection(int id) = 0;

    virtual void SetFocus(int id) = 0;
    virtual void Beep(unsigned sound) = 0;
    /// Repaints a control at once (invalidate with erase, then update).
    virtual void RedrawNow(int id) = 0;
    virtual void EndDialog(int result) = 0;

protected:
    ~DialogControls() = default;
};

/// The decisions of one dialog, one handler per message kind. Return values are
/// what the dialog procedure returns for that message.
class DialogProcedure {
public:
    virtual bool OnInitialise(DialogControls& controls) = 0;
    virtual bool OnCommand(DialogControls& controls, int id, int notification) = 0;
    /// A trackbar `id` moved; `vertical` for vertical trackbars.
    virtual bool OnScroll(DialogControls& controls, int id, bool vertical) {
        (void)controls, (void)id, (void)vertical;
        return false;
    }
    /// The brush to paint static control `id` with, or null for the default painting.
    virtual void* OnStaticColour(DialogControls& controls, int id) {
        (void)controls, (void)id;
        return nullptr;
    }

protected:
    ~DialogProcedure() = default;
};

/// Runs a dialog modally until it ends; returns its end code, or what the system
/// returns when the dialog cannot be shown (-1 for a missing template).
class DialogRunner {
public:
    virtual int RunModal(DialogProcedure& procedure) = 0;

protected:
    ~DialogRunner() = default;
};

/// What a dialog starts or asks for outside itself: kept behind one seam so that the
/// tests observe it without starting a program or opening a system window.
class SystemServices {
public:
    /// The host program's executable path, at most `capacity` - 1 characters, or "" on failure.
    virtual std::string ProgramPath(int capacity) = 0;
    /// The absolute form of `path`, at most `capacity` - 1 characters, or "" when it does not fit.
    virtual std::string FullPath(const std::string& path, int capacity) = 0;
    virtual void DebugOutput(const std::string& text) = 0;
    /// Starts a command line as a new process, shown.
    virtual void StartProgram(const std::string& commandLine) = 0;
    /// Opens a document with its associated program, owned by `owner`.
    virtual void OpenDocument(WindowHandle owner, const std::string& path) = 0;
    /// Runs the colour chooser with the custom-colour panel open, `colour` preselected and the 16
    /// `customColours` attached (the user may change them). True and `colour` set when confirmed.
    virtual bool ChooseColour(WindowHandle owner, uint32_t& colour, uint32_t (&customColours)[16]) = 0;
    virtual void* CreateSolidBrush(uint32_t colour) = 0;
    virtual void DeleteBrush(void* brush) = 0;

protected:
    ~SystemServices() = default;
};

}  // namespace dialog

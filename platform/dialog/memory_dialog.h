// An in-memory stand-in for a dialog's controls, for the tests: it keeps each
// control's state as the system's controls do and sends the dialog the same
// notifications for the same user actions (a typed text, a dragged thumb, a click,
// a focus change, a list choice).
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog/dialog_controls.h"

namespace dialog {

class MemoryDialog final : public DialogControls {
public:
    enum class Kind { kPushButton, kCheckBox, kEdit, kTrackbar, kVerticalTrackbar, kList, kStatic };
    struct Control {
        Kind kind = Kind::kStatic;
        int minimum = 0, maximum = 100, position = 0, tickFrequency = 1;
        std::string text;
        bool checked = false;
        std::vector<std::string> items;
        int selection = -1;
        int redraws = 0;
    };

    /// Adds a control (before Open).
    MemoryDialog& Add(int id, Kind kind);

    /// Initialises `procedure` on these controls; returns what initialisation returned.
    bool Open(DialogProcedure& procedure);

    // What a user does; each sends what the real control sends and returns the
    // procedure's result for the last message.
    bool Drag(int id, int position);  ///< moves a thumb (kept in range), then scrolls
    bool Click(int id);               ///< a check box also changes its tick
    bool Type(int id, const std::string& text);
    void Focus(int id);
    bool Choose(int id, int index);   ///< picks a list entry
    /// A command as the system would send it (any notification code).
    bool Command(int id, int notification);

    Control& operator[](int id) { return Find(id); }
    bool ended() const { return ended_; }
    int endCode() const { return endCode_; }
    int focus() const { return focus_; }
    const std::vector<unsigned>& beeps() const { return beeps_; }

    // DialogControls
    WindowHandle DialogWindow() override { return this; }
    WindowHandle ControlWindow(int id) override { return &Find(id); }
    void SetTrackbarRange(int id, int minimum, int maximum, bool redraw) override;
    void SetTrackbarTickFrequency(int id, int frequency) override;
    void SetTrackbarPosition(int id, int position, bool redraw) override;
    int TrackbarPosition(int id) override;
    void SetText(int id, const std::string& text) override;
    std::string Text(int id, int maxCharacters) override;
    bool ReadInteger(int id, bool isSigned, int32_t& value) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    void AddListItem(int id, const std::string& text) override;
    void SelectListItem(int id, int index) override;
    int ListSelection(int id) override;
    void SetFocus(int id) override;
    void Beep(unsigned sound) override { beeps_.push_back(sound); }
    void RedrawNow(int id) override { ++Find(id).redraws; }
    void EndDialog(int result) override;

private:
    Control& Find(int id);
    void RequireOpen() const;

    std::map<int, Control> controls_;
    DialogProcedure* procedure_ = nullptr;
    bool ended_ = false;
    int endCode_ = 0;
    int focus_ = 0;
    std::vector<unsigned> beeps_;
};

/// Runs a dialog on a MemoryDialog: opens it, then lets `user` act until it ends.
/// A dialog that the user leaves open is a fault of the test and throws.
class MemoryRunner final : public DialogRunner {
public:
    MemoryRunner(MemoryDialog& controls, std::function<void(MemoryDialog&)> user)
        : controls_(controls), user_(std::move(user)) {}
    /// Makes RunModal fail as the system does when the dialog cannot be shown.
    void FailWith(int code) { failCode_ = code, fails_ = true; }
    int RunModal(DialogProcedure& procedure) override;

private:
    MemoryDialog& controls_;
    std::function<void(MemoryDialog&)> user_;
    bool fails_ = false;
    int failCode_ = -1;
};

/// System services that start nothing and record what was asked.
class RecordingSystem final : public SystemServices {
public:
    std::string programPath = "C:\\Program Files\\Host\\host.exe";
    std::vector<std::string> debugOutput, startedPrograms, openedDocuments;
    std::vector<WindowHandle> documentOwners;
    /// The colour chooser's answer: confirm with `chosenColour`, or cancel.
    bool confirmColour = false;
    uint32_t chosenColour = 0;
    int colourChooserRuns = 0;
    uint32_t preselectedColour = 0;
    uint32_t* lastCustomColours = nullptr;
    int brushesCreated = 0, brushesDeleted = 0;
    std::vector<uint32_t> brushColours;

    std::string ProgramPath(int capacity) override;
    std::string FullPath(const std::string& path, int capacity) override;
    void DebugOutput(const std::string& text) override { debugOutput.push_back(text); }
    void StartProgram(const std::string& commandLine) override { startedPrograms.push_back(commandLine); }
    void OpenDocument(WindowHandle owner, const std::string& path) override {
        documentOwners.push_back(owner);
        openedDocuments.push_back(path);
    }
    bool ChooseColour(WindowHandle owner, uint32_t& colour, uint32_t (&customColours)[16]) override;
    void* CreateSolidBrush(uint32_t colour) override;
    void DeleteBrush(void* brush) override;
    int LiveBrushes() const { return brushesCreated - brushesDeleted; }
};

}  // namespace dialog

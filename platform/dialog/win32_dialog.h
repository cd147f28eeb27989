// The dialog layer bound to the real Win32 controls (Windows build only). It moves
// messages in and control values out; every decision stays in the filter's dialog.
#pragma once

#include "plugin_api/filter_interface.h"
#include "platform/dialog/dialog_controls.h"

namespace dialog {

/// Runs dialog template `templateId` of `module` modally with DialogBoxParamA, owned by `parent`.
/// The trackbar classes are registered before the first dialog.
class Win32Runner final : public DialogRunner {
public:
    Win32Runner(void* module, int templateId, WindowHandle parent)
        : module_(module), templateId_(templateId), parent_(parent) {}
    int RunModal(DialogProcedure& procedure) override;

private:
    void* module_;
    int templateId_;
    WindowHandle parent_;
};

/// The real system: module path, debugger output, WinExec, ShellExecuteA, ChooseColorA, GDI brushes.
class Win32System final : public SystemServices {
public:
    std::string ProgramPath(int capacity) override;
    std::string FullPath(const std::string& path, int capacity) override;
    void DebugOutput(const std::string& text) override;
    void StartProgram(const std::string& commandLine) override;
    void OpenDocument(WindowHandle owner, const std::string& path) override;
    bool ChooseColour(WindowHandle owner, uint32_t& colour, uint32_t (&customColours)[16]) override;
    void* CreateSolidBrush(uint32_t colour) override;
    void DeleteBrush(void* brush) override;
};

}  // namespace dialog

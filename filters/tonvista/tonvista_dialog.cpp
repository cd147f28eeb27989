#include "filters/tonvista/tonvista_dialog.h"

#include <cstdint>
#include <string>

#include "platform/dialog/help_path.h"

namespace tonvista {

const SettingRow kSettingRows[8] = {
    {&TonvistaSettings::bright, 1029, 1030, 1032, 1031, 1028, 20, false},
    {&TonvistaSettings::dark, 1039, 1040, 1042, 1041, 1038, 20, false},
    {&TonvistaSettings::maxGain, 1037, 1034, 1036, 1035, 1033, 50, false},
    {&TonvistaSettings::white, 1016, 1012, 1025, 1024, 1009, 0, true},
    {&TonvistaSettings::black, 1000, 1011, 1027, 1026, 1010, 0, true},
    {&TonvistaSettings::red, 1013, 1006, 1018, 1017, 1003, 0, true},
    {&TonvistaSettings::green, 1014, 1007, 1020, 1019, 1004, 0, true},
    {&TonvistaSettings::blue, 1015, 1008, 1022, 1021, 1005, 0, true},
};

namespace {

constexpr int kOffset = 50;  // trackbar position of a signed setting's 0

std::string ValueText(int32_t value, bool isSigned) {
    return isSigned ? std::to_string(value) : std::to_string(static_cast<uint32_t>(value));
}

}  // namespace

void TonvistaDialog::Refresh() {
    if (settings_.dialogPreview) settings_.dialogPreview->RefreshPreview();
}

void TonvistaDialog::ShowRow(dialog::DialogControls& controls, const SettingRow& row) {
    const int32_t value = settings_.*row.field;
    // A script may have set any 32-bit value; the trackbar keeps its position within its range anyway.
    const int64_t position = row.isSigned ? int64_t{value} + kOffset : value;
    controls.SetTrackbarPosition(row.trackbar, static_cast<int>(position > INT32_MAX ? INT32_MAX : position), true);
    controls.SetText(row.valueBox, ValueText(value, row.isSigned));
}

bool TonvistaDialog::OnInitialise(dialog::DialogControls& controls) {
    for (const SettingRow& row : kSettingRows) {
        controls.SetTrackbarRange(row.trackbar, 0, 100, true);
        controls.SetTrackbarTickFrequency(row.trackbar, 10);
        ShowRow(controls, row);
    }
    if (settings_.dialogPreview) settings_.dialogPreview->AttachPreviewButton(controls.ControlWindow(kPreviewButton));
    return true;
}

bool TonvistaDialog::OnScroll(dialog::DialogControls& controls, int, bool) {
    int32_t values[8];
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        const SettingRow& row = kSettingRows[i];
        values[i] = controls.TrackbarPosition(row.trackbar) - (row.isSigned ? kOffset : 0);
        controls.SetText(row.valueBox, ValueText(values[i], row.isSigned));
        changed |= values[i] != settings_.*row.field;
    }
    if (changed) {
        for (int i = 0; i < 8; ++i) settings_.*kSettingRows[i].field = values[i];
        Refresh();
    }
    return false;
}

bool TonvistaDialog::OnCommand(dialog::DialogControls& controls, int id, int) {
    switch (id) {
    case 1:
        controls.EndDialog(0);
        return true;
    case 2:
        controls.EndDialog(1);
        return true;
    case kPreviewButton:
        if (settings_.dialogPreview) settings_.dialogPreview->TogglePreview(controls.DialogWindow());
        return false;
    case kHelpButton:
        OpenHelp(system_);
        return true;
    default:
        break;
    }
    for (const SettingRow& row : kSettingRows) {
        if (id != row.plus && id != row.minus && id != row.reset) continue;
        const int64_t lower = row.isSigned ? -kOffset : 0, upper = row.isSigned ? kOffset : 100;
        // A script may have left any 32-bit value here: step in 64 bits.
        int64_t value = settings_.*row.field;
        if (id == row.plus) {
            value = value + 1 > upper ? upper : value + 1;
        } else if (id == row.minus) {
            value = value - 1 < lower ? lower : value - 1;
        } else {
            value = row.resetValue;
        }
        settings_.*row.field = static_cast<int32_t>(value);
        ShowRow(controls, row);
        Refresh();
        return true;
    }
    return false;
}

void OpenHelp(dialog::SystemServices& system) {
    const std::string program = system.FullPath(system.ProgramPath(256), 256);
    const std::string notepad = "Notepad ";
    const std::string path = dialog::HelpDocumentPath(program, kHelpRelativePath, kMaxCommandLength - notepad.size());
    if (path.empty()) {
        system.DebugOutput("Tonvista: the host's folder is too deep for the help file's path; help not opened\n");
        return;
    }
    system.DebugOutput(path);
    system.DebugOutput("\n");
    system.StartProgram(notepad + path);
}

int ConfigureSettings(TonvistaSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner,
                      dialog::SystemServices& system) {
    const TonvistaSettings copy = settings;
    settings.dialogPreview = preview;
    TonvistaDialog dialog(settings, system);
    if (runner.RunModal(dialog) == 0) return 0;
    settings = copy;
    return 1;
}

}  // namespace tonvista

/*
 * Drives the eight-row settings dialog from the kSettingRows table, where each row pairs a
 * TonvistaSettings field (by member pointer) with its value box, trackbar and minus, plus and
 * reset buttons. OnInitialise sets every trackbar to 0..100 and shows the fields. OnScroll reads
 * all trackbars back, and OnCommand steps or resets one row; both write straight into the live
 * settings and ask the attached preview, if any, to redraw. ConfigureSettings keeps a copy
 * beforehand and puts it back unless the modal run returns 0, which OnCommand gives for OK.
 */
#include "filters/tonvista/tonvista_dialog.h"

#include <cstdint>
#include <string>

#include "platform/dialog/help_path.h"

namespace tonvista {

// One row per setting, top to bottom as the dialog shows them.
const SettingRow kSettingRows[8] = {
    {&TonvistaSettings::bright, IDC_TONVISTA_BRIGHT_VALUE, IDC_TONVISTA_BRIGHT_TRACKBAR, IDC_TONVISTA_BRIGHT_MINUS,
     IDC_TONVISTA_BRIGHT_PLUS, IDC_TONVISTA_BRIGHT_RESET, 20, false},
    {&TonvistaSettings::dark, IDC_TONVISTA_DARK_VALUE, IDC_TONVISTA_DARK_TRACKBAR, IDC_TONVISTA_DARK_MINUS,
     IDC_TONVISTA_DARK_PLUS, IDC_TONVISTA_DARK_RESET, 20, false},
    {&TonvistaSettings::maxGain, IDC_TONVISTA_MAXGAIN_VALUE, IDC_TONVISTA_MAXGAIN_TRACKBAR, IDC_TONVISTA_MAXGAIN_MINUS,
     IDC_TONVISTA_MAXGAIN_PLUS, IDC_TONVISTA_MAXGAIN_RESET, 50, false},
    {&TonvistaSettings::white, IDC_TONVISTA_WHITE_VALUE, IDC_TONVISTA_WHITE_TRACKBAR, IDC_TONVISTA_WHITE_MINUS,
     IDC_TONVISTA_WHITE_PLUS, IDC_TONVISTA_WHITE_RESET, 0, true},
    {&TonvistaSettings::black, IDC_TONVISTA_BLACK_VALUE, IDC_TONVISTA_BLACK_TRACKBAR, IDC_TONVISTA_BLACK_MINUS,
     IDC_TONVISTA_BLACK_PLUS, IDC_TONVISTA_BLACK_RESET, 0, true},
    {&TonvistaSettings::red, IDC_TONVISTA_RED_VALUE, IDC_TONVISTA_RED_TRACKBAR, IDC_TONVISTA_RED_MINUS,
     IDC_TONVISTA_RED_PLUS, IDC_TONVISTA_RED_RESET, 0, true},
    {&TonvistaSettings::green, IDC_TONVISTA_GREEN_VALUE, IDC_TONVISTA_GREEN_TRACKBAR, IDC_TONVISTA_GREEN_MINUS,
     IDC_TONVISTA_GREEN_PLUS, IDC_TONVISTA_GREEN_RESET, 0, true},
    {&TonvistaSettings::blue, IDC_TONVISTA_BLUE_VALUE, IDC_TONVISTA_BLUE_TRACKBAR, IDC_TONVISTA_BLUE_MINUS,
     IDC_TONVISTA_BLUE_PLUS, IDC_TONVISTA_BLUE_RESET, 0, true},
};

namespace {

// A signed value v sits at position v + 50, so -50..50 fills the 0..100 trackbar.
constexpr int kOffset = 50;  // trackbar position of a signed setting's 0

std::string ValueText(int32_t value, bool isSigned) {
    // Unsigned rows print the bits as uint32_t, so a script's -1 shows as 4294967295.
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
    // The 64-bit sum keeps INT32_MAX + 50 from overflowing; only the upper end needs clamping
    // before narrowing to int.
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
        // Example: a signed row at position 30 gives -20, and an unsigned row gives 30.
        values[i] = controls.TrackbarPosition(row.trackbar) - (row.isSigned ? kOffset : 0);
        controls.SetText(row.valueBox, ValueText(values[i], row.isSigned));
        changed |= values[i] != settings_.*row.field;
    }
    if (changed) {
        // When anything moved, all eight fields take their trackbar values, so a field a script
        // put outside its row's range takes the trackbar's in-range position.
        for (int i = 0; i < 8; ++i) settings_.*kSettingRows[i].field = values[i];
        Refresh();
    }
    return false;
}

bool TonvistaDialog::OnCommand(dialog::DialogControls& controls, int id, int) {
    switch (id) {
    case dialog::kOk:
        controls.EndDialog(0);
        return true;
    case dialog::kCancel:
        // Cancel ends with 1, which ConfigureSettings answers by restoring the copy.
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
        // Plus clamps only at the upper bound and minus only at the lower. For example, a script
        // value of 1000 on an unsigned row becomes 100 with plus but 999 with minus.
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
    // The budget leaves room for the Notepad prefix so the whole command stays within
    // kMaxCommandLength; an empty result means it would not fit.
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
    // The copy is taken before dialogPreview is set, so a restore also puts back the previous
    // dialogPreview.
    const TonvistaSettings copy = settings;
    settings.dialogPreview = preview;
    TonvistaDialog dialog(settings, system);
    if (runner.RunModal(dialog) == 0) return 0;
    settings = copy;
    return 1;
}

}  // namespace tonvista

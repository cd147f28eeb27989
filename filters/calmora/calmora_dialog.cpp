/*
 * Drives the Calmora settings dialog. Each trackbar or checkbox change is written straight into
 * the settings record, the working parameters are derived again, and the preview is refreshed when
 * one is attached. OK reads the noise box and both trackbars once more and ends with 0; Cancel
 * ends with 1 and restores nothing, so earlier edits stay in the record. ConfigureSettings stores
 * the preview pointer before the dialog runs, because every handler reaches the preview through
 * the record.
 */
#include "filters/calmora/calmora_dialog.h"

namespace calmora {

void CalmoraDialog::Refresh() {
    if (settings_.dialogPreview) settings_.dialogPreview->RefreshPreview();
}

bool CalmoraDialog::OnInitialise(dialog::DialogControls& controls) {
    // Level runs from 0 to 4 and diameter from 0 to 2; the record's current values place the
    // thumbs.
    controls.SetTrackbarRange(kLevelTrackbar, 0, 4, true);
    controls.SetTrackbarPosition(kLevelTrackbar, settings_.level, true);
    controls.SetTrackbarRange(kDiameterTrackbar, 0, 2, true);
    controls.SetTrackbarPosition(kDiameterTrackbar, settings_.diameter, true);
    controls.SetChecked(kShowNoiseBox, settings_.showNoise != 0);
    controls.SetChecked(kTurboBox, settings_.turbo != 0);
    if (settings_.dialogPreview) settings_.dialogPreview->AttachPreviewButton(controls.ControlWindow(kPreviewButton));
    return true;
}

bool CalmoraDialog::OnScroll(dialog::DialogControls& controls, int id, bool) {
    if (id == kLevelTrackbar) {
        settings_.level = controls.TrackbarPosition(kLevelTrackbar);
    } else if (id == kDiameterTrackbar) {
        settings_.diameter = controls.TrackbarPosition(kDiameterTrackbar);
    } else {
        return false;
    }
    // The parameters are derived again before Refresh, so the redraw uses the new level or
    // diameter.
    DeriveParameters(settings_);
    Refresh();
    return false;
}

bool CalmoraDialog::OnCommand(dialog::DialogControls& controls, int id, int) {
    switch (id) {
    case dialog::kOk:
        settings_.showNoise = controls.IsChecked(kShowNoiseBox) ? 1 : 0;
        settings_.level = controls.TrackbarPosition(kLevelTrackbar);
        settings_.diameter = controls.TrackbarPosition(kDiameterTrackbar);
        controls.EndDialog(0);
        DeriveParameters(settings_);
        return true;
    case dialog::kCancel:
        controls.EndDialog(1);
        return false;
    case kPreviewButton:
        DeriveParameters(settings_);
        if (settings_.dialogPreview) settings_.dialogPreview->TogglePreview(controls.DialogWindow());
        Refresh();
        return false;
    case kShowNoiseBox:
    case kTurboBox:
        (id == kShowNoiseBox ? settings_.showNoise : settings_.turbo) = controls.IsChecked(id) ? 1 : 0;
        DeriveParameters(settings_);
        Refresh();
        return true;
    default:
        return false;
    }
}

int ConfigureSettings(CalmoraSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner) {
    // Stored before the dialog is built, because OnInitialise and Refresh read the preview only
    // through the record.
    settings.dialogPreview = preview;
    CalmoraDialog dialog(settings);
    return runner.RunModal(dialog);
}

}  // namespace calmora

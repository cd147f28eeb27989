/*
 * Drives the settings dialog. It fills the controls from the settings, and on each command or
 * trackbar scroll writes the changed value back. When corners, transform or cropping change, it
 * rebuilds the coordinate maps through the dialog's map builder; any change then refreshes the
 * host preview. Each corner coordinate has a trackbar and an edit box, which kCornerControls pairs
 * with its settings field. Setting one control makes the other follow, through the box's text
 * notification or a direct trackbar move. ConfigureSettings matches the corners to the source,
 * runs the dialog modally, and deletes the swatch brush created by OnInitialise once the dialog is
 * gone.
 */
#include "filters/tetrafold/tetrafold_dialog.h"

#include <string>

#include "platform/dialog/help_path.h"
#include "platform/threads/instance_pools.h"

namespace tetrafold {

// SyncFromTrackbars indexes this table by the group starts below plus 0 to 3, so each group of
// four must stay contiguous.
const CornerControl kCornerControls[16] = {
    {&TetrafoldSettings::xA1, IDC_TETRAFOLD_XA1_TRACKBAR, IDC_TETRAFOLD_XA1_EDIT, true},
    {&TetrafoldSettings::xB1, IDC_TETRAFOLD_XB1_TRACKBAR, IDC_TETRAFOLD_XB1_EDIT, true},
    {&TetrafoldSettings::xD1, IDC_TETRAFOLD_XD1_TRACKBAR, IDC_TETRAFOLD_XD1_EDIT, true},
    {&TetrafoldSettings::xC1, IDC_TETRAFOLD_XC1_TRACKBAR, IDC_TETRAFOLD_XC1_EDIT, true},
    {&TetrafoldSettings::yA1, IDC_TETRAFOLD_YA1_TRACKBAR, IDC_TETRAFOLD_YA1_EDIT, false},
    {&TetrafoldSettings::yB1, IDC_TETRAFOLD_YB1_TRACKBAR, IDC_TETRAFOLD_YB1_EDIT, false},
    {&TetrafoldSettings::yD1, IDC_TETRAFOLD_YD1_TRACKBAR, IDC_TETRAFOLD_YD1_EDIT, false},
    {&TetrafoldSettings::yC1, IDC_TETRAFOLD_YC1_TRACKBAR, IDC_TETRAFOLD_YC1_EDIT, false},
    {&TetrafoldSettings::xA2, IDC_TETRAFOLD_XA2_TRACKBAR, IDC_TETRAFOLD_XA2_EDIT, true},
    {&TetrafoldSettings::xB2, IDC_TETRAFOLD_XB2_TRACKBAR, IDC_TETRAFOLD_XB2_EDIT, true},
    {&TetrafoldSettings::xD2, IDC_TETRAFOLD_XD2_TRACKBAR, IDC_TETRAFOLD_XD2_EDIT, true},
    {&TetrafoldSettings::xC2, IDC_TETRAFOLD_XC2_TRACKBAR, IDC_TETRAFOLD_XC2_EDIT, true},
    {&TetrafoldSettings::yA2, IDC_TETRAFOLD_YA2_TRACKBAR, IDC_TETRAFOLD_YA2_EDIT, false},
    {&TetrafoldSettings::yB2, IDC_TETRAFOLD_YB2_TRACKBAR, IDC_TETRAFOLD_YB2_EDIT, false},
    {&TetrafoldSettings::yD2, IDC_TETRAFOLD_YD2_TRACKBAR, IDC_TETRAFOLD_YD2_EDIT, false},
    {&TetrafoldSettings::yC2, IDC_TETRAFOLD_YC2_TRACKBAR, IDC_TETRAFOLD_YC2_EDIT, false},
};

namespace {

constexpr int kInputX = 0, kInputY = 4, kOutputX = 8, kOutputY = 12;
// Longer text in a box is read as its first nine characters only, which keeps LeadingInteger
// within 32 bits.
constexpr int kEditTextLimit = 9;  // characters read from a corner's edit box

// These are at file scope, so every dialog of the module shares them: custom colours picked once
// are offered again the next time the chooser opens.
uint32_t g_customColours[16];

// The value is shown unsigned, so a negative field would appear as its 32-bit unsigned value; for
// example, -1 shows as 4294967295.
std::string UnsignedText(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// The leading decimal integer of a text (blanks, a sign, digits), 0 when there is none.
// Nine characters cannot overflow 32 bits.
int32_t LeadingInteger(const std::string& text) {
    // For example, "  -12px" gives -12. Empty text, "px" or a lone "-" give 0, which OnCornerEdit
    // accepts as column or row 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}  // namespace

uint32_t (&CustomColours())[16] { return g_customColours; }

// An empty builder is replaced by the real one, so tests can pass a builder that counts calls and
// ConfigureSettings' default passes none.
TetrafoldDialog::TetrafoldDialog(TetrafoldSettings& settings, dialog::SystemServices& system, MapBuilder buildMaps)
    : settings_(settings), system_(system), buildMaps_(std::move(buildMaps)) {
    if (!buildMaps_) {
        buildMaps_ = [](TetrafoldSettings& s, int width, int height) {
            // The settings are the instance data: the pool its frames run on.
            return BuildMaps(s, width, height, platform::InstancePool(&s));
        };
    }
}

// Maps are built for the frame size the corners were set up for, which ConfigureSettings has
// matched to the source before the dialog runs.
void TetrafoldDialog::Rebuild() { buildMaps_(settings_, settings_.frameWidth, settings_.frameHeight); }

void TetrafoldDialog::Refresh() {
    // Without a preview control the settings still change; only the picture is not redrawn.
    if (settings_.dialogPreview) settings_.dialogPreview->RefreshPreview();
}

bool TetrafoldDialog::OnInitialise(dialog::DialogControls& controls) {
    for (const CornerControl& corner : kCornerControls) {
        // Trackbars span 0 to size - 1, the range the resets give the far corners; a 640-wide
        // frame gives 0 to 639.
        const int limit = (corner.isX ? settings_.frameWidth : settings_.frameHeight) - 1;
        controls.SetTrackbarRange(corner.trackbar, 0, limit, true);
        controls.SetTrackbarTickFrequency(corner.trackbar, 10);
        controls.SetTrackbarPosition(corner.trackbar, settings_.*corner.field, true);
        // The box reports its new text; its value equals the field, so nothing is rebuilt.
        controls.SetText(corner.edit, UnsignedText(settings_.*corner.field));
    }
    controls.SetChecked(kShowSelectionBox, settings_.showSelection != 0);
    controls.SetChecked(kCroppingBox, settings_.forceCropping != 0);
    // The lists take kModeNames in order, so a list index equals the setting's value. Entries 0-1
    // are the interpolations; entries 2-4 are listed as transforms 0-2.
    for (int i = 0; i < 2; ++i) controls.AddListItem(kInterpolationList, kModeNames[i]);
    controls.SelectListItem(kInterpolationList, settings_.interpolation);
    for (int i = 2; i < 5; ++i) controls.AddListItem(kTransformList, kModeNames[i]);
    controls.SelectListItem(kTransformList, settings_.transform);
    // The brush is created here and deleted by ConfigureSettings' BrushRelease when the dialog
    // ends.
    settings_.swatchBrush = system_.CreateSolidBrush(settings_.fillColour);
    if (settings_.dialogPreview) settings_.dialogPreview->AttachPreviewButton(controls.ControlWindow(kPreviewButton));
    return true;
}

void TetrafoldDialog::OnCornerEdit(dialog::DialogControls& controls, const CornerControl& corner) {
    // Example on a 640-wide frame: "639" moves the trackbar, stores the field and rebuilds the
    // maps. "640", "-5" or the current value returns early with nothing rebuilt.
    const int32_t value = LeadingInteger(controls.Text(corner.edit, kEditTextLimit));
    const int32_t size = corner.isX ? settings_.frameWidth : settings_.frameHeight;
    if (value < 0 || value >= size || value == settings_.*corner.field) return;
    controls.SetTrackbarPosition(corner.trackbar, value, true);
    settings_.*corner.field = value;
    Rebuild();
    Refresh();
}

bool TetrafoldDialog::OnCommand(dialog::DialogControls& controls, int id, int) {
    switch (id) {
    case dialog::kOk:
        settings_.showSelection = controls.IsChecked(kShowSelectionBox) ? 1 : 0;
        settings_.forceCropping = controls.IsChecked(kCroppingBox) ? 1 : 0;
        controls.EndDialog(0);
        return true;
    case dialog::kCancel:
        controls.EndDialog(1);
        return false;
    case kHelpButton:
        OpenHelp(system_, controls.DialogWindow());
        return true;
    case kPreviewButton:
        // The selection flag is stored first, so the preview that opens shows the view the box
        // asks for.
        settings_.showSelection = controls.IsChecked(kShowSelectionBox) ? 1 : 0;
        if (settings_.dialogPreview) settings_.dialogPreview->TogglePreview(controls.DialogWindow());
        return false;
    case kShowSelectionBox:
        settings_.showSelection = controls.IsChecked(kShowSelectionBox) ? 1 : 0;
        Refresh();
        return false;
    case kFillColourButton:
        // If the chooser is cancelled, the colour and brush stay. Otherwise the old brush is
        // deleted before its replacement is made, so only one is held.
        if (ChooseFillColour(system_, controls.DialogWindow(), settings_.fillColour)) {
            if (settings_.swatchBrush) system_.DeleteBrush(settings_.swatchBrush);
            settings_.swatchBrush = system_.CreateSolidBrush(settings_.fillColour);
            controls.RedrawNow(kSwatch);
            // No map rebuild is needed: the maps hold only coordinates and crop coverage, not the
            // fill colour.
            if (settings_.dialogPreview) settings_.dialogPreview->RebuildPreview();
        }
        return false;
    case kInterpolationList: {
        // Any notification; only a selection other than the field's value is a change.
        const int selection = controls.ListSelection(kInterpolationList);
        if (selection >= 0 && selection != settings_.interpolation) {
            settings_.interpolation = selection;
            Refresh();  // the maps do not depend on the interpolation
        }
        return false;
    }
    case kTransformList: {
        const int selection = controls.ListSelection(kTransformList);
        if (selection >= 0 && selection != settings_.transform) {
            settings_.transform = selection;
            // The transform decides every map entry, so the maps are rebuilt before the preview is
            // refreshed.
            Rebuild();
            Refresh();
        }
        return false;
    }
    case kCroppingBox:
        settings_.forceCropping = controls.IsChecked(kCroppingBox) ? 1 : 0;
        // The maps are rebuilt on every click, since mapX carries the crop coverage in its low
        // byte.
        Rebuild();
        Refresh();
        return false;
    default:
        break;
    }
    // Any other id may be one of the sixteen edit boxes; ids that match none are ignored.
    for (const CornerControl& corner : kCornerControls) {
        if (corner.edit == id) {
            OnCornerEdit(controls, corner);
            break;
        }
    }
    return false;
}

void TetrafoldDialog::SyncFromTrackbars(dialog::DialogControls& controls, bool isX) {
    // One axis is handled at a time. The array holds the table start of that axis's input group
    // and its output group.
    const int groups[2] = {isX ? kInputX : kInputY, isX ? kOutputX : kOutputY};
    int32_t positions[2][4];
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < 4; ++i) {
            const CornerControl& corner = kCornerControls[groups[g] + i];
            positions[g][i] = controls.TrackbarPosition(corner.trackbar);
            // Each box reports its new text and may already store its value: then the
            // comparison below finds nothing left to do.
            controls.SetText(corner.edit, UnsignedText(positions[g][i]));
        }
    }
    // Each group is compared and stored as a whole. A scroll that moves one trackbar therefore
    // rebuilds the maps once, and at most twice when both groups differ.
    for (int g = 0; g < 2; ++g) {
        bool changed = false;
        for (int i = 0; i < 4; ++i) changed |= positions[g][i] != settings_.*kCornerControls[groups[g] + i].field;
        if (!changed) continue;
        for (int i = 0; i < 4; ++i) settings_.*kCornerControls[groups[g] + i].field = positions[g][i];
        Rebuild();
        Refresh();
    }
}

// The scrolled trackbar's id is not used. All eight trackbars of one axis are read: the x set for
// horizontal scrolls, the y set for vertical ones.
bool TetrafoldDialog::OnScroll(dialog::DialogControls& controls, int, bool vertical) {
    SyncFromTrackbars(controls, !vertical);
    return false;
}

// Only the swatch gets the fill-colour brush; null leaves every other static control to the dialog
// layer.
void* TetrafoldDialog::OnStaticColour(dialog::DialogControls&, int id) {
    return id == kSwatch ? settings_.swatchBrush : nullptr;
}

bool ChooseFillColour(dialog::SystemServices& system, plugin_api::WindowHandle owner, uint32_t& colour) {
    uint32_t chosen = colour;
    // The module's custom colours are passed in, so entries the user adds in the chooser persist
    // across calls.
    if (!system.ChooseColour(owner, chosen, g_customColours)) return false;
    colour = chosen;
    return true;
}

void OpenHelp(dialog::SystemServices& system, plugin_api::WindowHandle owner) {
    const std::string program = system.ProgramPath(kMaxProgramPathLength + 1);
    const std::string path = dialog::HelpDocumentPath(program, kHelpRelativePath, kMaxHelpPathLength);
    if (path.empty()) {
        system.DebugOutput("Tetrafold: the host's folder is too deep for the manual's path; help not opened\n");
        return;
    }
    system.OpenDocument(owner, path);
}

int ConfigureSettings(TetrafoldSettings& settings, int sourceWidth, int sourceHeight, plugin_api::PreviewControl* preview,
                      dialog::DialogRunner& runner, dialog::SystemServices& system, MapBuilder buildMaps) {
    // Only an axis whose size changed is reset, so the other axis's corners survive. The reset
    // also records the new size that Rebuild and the trackbar ranges use.
    if (sourceWidth != settings.frameWidth) ResetXCorners(settings, sourceWidth);
    if (sourceHeight != settings.frameHeight) ResetYCorners(settings, sourceHeight);
    // The pointer is cleared before the guard exists, so the guard never deletes a brush left from
    // an earlier run.
    settings.swatchBrush = nullptr;
    settings.dialogPreview = preview;
    // The brush goes however the dialog ends, an exception included.
    struct BrushRelease {
        TetrafoldSettings& settings;
        dialog::SystemServices& system;
        ~BrushRelease() {
            if (settings.swatchBrush) system.DeleteBrush(settings.swatchBrush);
            settings.swatchBrush = nullptr;
        }
    } release{settings, system};
    TetrafoldDialog dialog(settings, system, std::move(buildMaps));
    return runner.RunModal(dialog);
}

}  // namespace tetrafold

// The Calmora settings dialog's decisions, on in-memory controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters/calmora/calmora_dialog.h"
#include "platform/dialog/memory_dialog.h"
#include "plugin_host/recording_preview.h"

namespace {

using dialog::MemoryDialog;
using Kind = MemoryDialog::Kind;

// Tests CalmoraDialog's decisions on MemoryDialog's in-memory controls, with a RecordingPreview
// logging each preview call by name and window. AddControls builds OK (1), Cancel (2), the preview
// button, the two trackbars and the two check boxes. Defaults gives level 2 and diameter 1 with
// the working parameters already derived. Each fixture test calls Open first, which ties settings,
// preview, controls and procedure together. The last test goes through ConfigureSettings with a
// MemoryRunner, whose lambda plays the user and whose FailWith sets the run's failure value.
void AddControls(MemoryDialog& m) {
    m.Add(1, Kind::kPushButton).Add(2, Kind::kPushButton).Add(calmora::kPreviewButton, Kind::kPushButton);
    m.Add(calmora::kLevelTrackbar, Kind::kTrackbar).Add(calmora::kDiameterTrackbar, Kind::kTrackbar);
    m.Add(calmora::kShowNoiseBox, Kind::kCheckBox).Add(calmora::kTurboBox, Kind::kCheckBox);
}

calmora::CalmoraSettings Defaults() {
    calmora::CalmoraSettings s{};
    s.level = 2;
    s.diameter = 1;
    calmora::DeriveParameters(s);
    return s;
}

std::vector<std::string> Names(const plugin_host::RecordingPreview& preview) {
    std::vector<std::string> names;
    for (const auto& call : preview.calls) names.push_back(call.name);
    return names;
}

class CalmoraDialogTest : public ::testing::Test {
protected:
    void Open() {
        // This is set before controls.Open, so the AttachPreviewButton call made while opening
        // reaches this recorder.
        settings.dialogPreview = &preview;
        AddControls(controls);
        EXPECT_TRUE(controls.Open(procedure));
    }
    calmora::CalmoraSettings settings = Defaults();
    plugin_host::RecordingPreview preview;
    MemoryDialog controls;
    // settings is declared, and so initialised, before procedure, which is built from it.
    calmora::CalmoraDialog procedure{settings};
};

TEST_F(CalmoraDialogTest, OpeningShowsTheSettings) {
    settings.showNoise = 1;
    settings.turbo = 7;  // any nonzero value ticks
    Open();
    EXPECT_EQ(controls[calmora::kLevelTrackbar].maximum, 4);
    EXPECT_EQ(controls[calmora::kLevelTrackbar].position, 2);
    EXPECT_EQ(controls[calmora::kDiameterTrackbar].maximum, 2);
    EXPECT_EQ(controls[calmora::kDiameterTrackbar].position, 1);
    EXPECT_TRUE(controls[calmora::kShowNoiseBox].checked);
    EXPECT_TRUE(controls[calmora::kTurboBox].checked);
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "AttachPreviewButton");
    EXPECT_EQ(preview.calls[0].window, controls.ControlWindow(calmora::kPreviewButton));
}

TEST_F(CalmoraDialogTest, TrackbarsDeriveTheWorkingParametersAndRedrawOnce) {
    Open();
    preview.calls.clear();
    // Drag returns false for a scroll. Level 4 derives threshold 128 and weight shift 7, and one
    // drag yields exactly one RefreshPreview.
    EXPECT_FALSE(controls.Drag(calmora::kLevelTrackbar, 4));
    EXPECT_EQ(settings.level, 4);
    EXPECT_EQ(calmora::WorkingParameters(settings).threshold, 128);
    EXPECT_EQ(calmora::WorkingParameters(settings).weightShift, 7);
    EXPECT_EQ(Names(preview), std::vector<std::string>({"RefreshPreview"}));
    EXPECT_FALSE(controls.Drag(calmora::kDiameterTrackbar, 2));
    EXPECT_EQ(settings.diameter, 2);
    EXPECT_EQ(settings.radius, 3);
    EXPECT_EQ(preview.calls.size(), 2u);
    // A scroll from anything but the two trackbars is ignored.
    controls.Add(999, Kind::kTrackbar);
    EXPECT_FALSE(controls.Drag(999, 1));
    EXPECT_EQ(preview.calls.size(), 2u);
}

TEST_F(CalmoraDialogTest, CheckBoxesSwitchTheNoiseViewAndPerChannelWeighting) {
    Open();
    preview.calls.clear();
    EXPECT_TRUE(controls.Click(calmora::kShowNoiseBox));
    EXPECT_EQ(settings.showNoise, 1);
    EXPECT_TRUE(calmora::WorkingParameters(settings).showNoise);
    EXPECT_TRUE(controls.Click(calmora::kShowNoiseBox));
    EXPECT_EQ(settings.showNoise, 0);
    EXPECT_FALSE(calmora::WorkingParameters(settings).showNoise);
    EXPECT_TRUE(controls.Click(calmora::kTurboBox));
    EXPECT_TRUE(calmora::WorkingParameters(settings).perChannel);
    EXPECT_EQ(Names(preview), std::vector<std::string>(3, "RefreshPreview"));
}

TEST_F(CalmoraDialogTest, ShowPreviewDerivesTogglesThenRedraws) {
    Open();
    settings.level = 0;  // changed behind the dialog's back: the button derives it first
    preview.calls.clear();
    EXPECT_FALSE(controls.Click(calmora::kPreviewButton));
    // The click derived level 0 first, giving threshold 8, the same value Config(0, 0, 0) gives in
    // the plug-in.
    EXPECT_EQ(calmora::WorkingParameters(settings).threshold, 8);
    EXPECT_FALSE(controls.Click(calmora::kPreviewButton));
    EXPECT_EQ(Names(preview), std::vector<std::string>({"TogglePreview", "RefreshPreview", "TogglePreview", "RefreshPreview"}));
    // TogglePreview receives the dialog window, whereas AttachPreviewButton received the button.
    // Two toggles leave the preview hidden.
    EXPECT_EQ(preview.calls[0].window, controls.DialogWindow());
    EXPECT_FALSE(preview.shown);
}

TEST(CalmoraConfigure, OkStoresTheControlsAndCancelKeepsTheEdits) {
    plugin_host::RecordingPreview preview;
    {
        calmora::CalmoraSettings s = Defaults();
        s.level = 9;  // set by a script: OK stores the trackbar's position
        MemoryDialog m;
        AddControls(m);
        dialog::MemoryRunner runner(m, [](MemoryDialog& d) {
            d.Click(calmora::kTurboBox);
            d.Click(calmora::kShowNoiseBox);
            EXPECT_TRUE(d.Click(1));
        });
        EXPECT_EQ(calmora::ConfigureSettings(s, &preview, runner), 0);
        EXPECT_EQ(s.dialogPreview, &preview);
        // OK stores the trackbar's position, 4, in place of the script's 9, and derives threshold
        // 128 from it.
        EXPECT_EQ(s.level, 4);
        EXPECT_EQ(s.turbo, 1);
        EXPECT_EQ(s.showNoise, 1);
        EXPECT_EQ(calmora::WorkingParameters(s).threshold, 128);
    }
    {
        calmora::CalmoraSettings s = Defaults();
        MemoryDialog m;
        AddControls(m);
        dialog::MemoryRunner runner(m, [](MemoryDialog& d) {
            d.Drag(calmora::kLevelTrackbar, 0);
            EXPECT_FALSE(d.Click(2));
        });
        // Cancel returns 1.
        EXPECT_EQ(calmora::ConfigureSettings(s, &preview, runner), 1);
        EXPECT_EQ(s.level, 0) << "undoing a cancelled dialog is the host's";
    }
    calmora::CalmoraSettings s = Defaults();
    MemoryDialog m;
    // No controls are added here. FailWith(-1) makes the run fail, and ConfigureSettings passes
    // that -1 back.
    dialog::MemoryRunner failing(m, [](MemoryDialog&) {});
    failing.FailWith(-1);
    EXPECT_EQ(calmora::ConfigureSettings(s, &preview, failing), -1);
}

}  // namespace

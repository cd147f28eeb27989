// The Tonvista settings dialog's decisions, on in-memory controls.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/dialog/memory_dialog.h"
#include "plugin_host/recording_preview.h"
#include "filters/tonvista/tonvista_dialog.h"

namespace {

using dialog::MemoryDialog;
using tonvista::kSettingRows;
using tonvista::TonvistaSettings;
using Kind = MemoryDialog::Kind;

TonvistaSettings Defaults() { return {nullptr, 20, 20, 50, 0, 0, 0, 0, 0}; }

// Registers every control id the dialog procedure addresses: the bottom buttons 1, 2, 3 and 9,
// which the real template names OK, Cancel, Show preview and Help, then each row's value box,
// trackbar and its minus, plus and reset buttons.
void AddControls(MemoryDialog& controls) {
    for (int id : {1, 2, 3, 9}) controls.Add(id, Kind::kPushButton);
    for (const auto& row : kSettingRows) {
        controls.Add(row.valueBox, Kind::kEdit).Add(row.trackbar, Kind::kTrackbar);
        controls.Add(row.minus, Kind::kPushButton).Add(row.plus, Kind::kPushButton).Add(row.reset, Kind::kPushButton);
    }
}

// The members are built in declaration order, so settings and system exist before procedure is
// constructed from them, and the procedure works on this fixture's settings.
class TonvistaDialogTest : public ::testing::Test {
protected:
    // Tests change settings before calling this, because opening reads the settings to place each
    // trackbar and fill each value box.
    void Open() {
        settings.dialogPreview = &preview;
        AddControls(controls);
        EXPECT_TRUE(controls.Open(procedure));
    }
    // Reaches a row's setting through the row's pointer-to-member, so the row index alone selects
    // the field.
    int32_t& Field(int row) { return settings.*kSettingRows[row].field; }

    TonvistaSettings settings = Defaults();
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    MemoryDialog controls;
    tonvista::TonvistaDialog procedure{settings, system};
};

// Row indices into kSettingRows, in the order Bright, Dark, MaxGain, White, Black, Red, Green,
// Blue; Black, Green and Blue are not needed by name here.
constexpr int kBright = 0, kDark = 1, kMaxGain = 2, kWhite = 3, kRed = 5;

// Unsigned rows take the value as the trackbar position and signed rows add 50, both clamped to
// 0..100. For example white -7 gives 43, red 50 gives 100 and bright 150 gives 100 while its box
// still reads 150. Dark -5 reads 4294967291, which is 2^32 - 5.
TEST_F(TonvistaDialogTest, OpeningShowsEverySettingOnItsTrackbarAndValueBox) {
    settings.white = -7;
    settings.red = 50;
    settings.bright = 150;  // set by a script: beyond the trackbar
    settings.dark = -5;     // an unsigned box shows the word as it is
    Open();
    for (const auto& row : kSettingRows) {
        EXPECT_EQ(controls[row.trackbar].minimum, 0);
        EXPECT_EQ(controls[row.trackbar].maximum, 100);
        EXPECT_EQ(controls[row.trackbar].tickFrequency, 10);
    }
    EXPECT_EQ(controls[kSettingRows[kBright].trackbar].position, 100);
    EXPECT_EQ(controls[kSettingRows[kBright].valueBox].text, "150");
    EXPECT_EQ(controls[kSettingRows[kDark].trackbar].position, 0);
    EXPECT_EQ(controls[kSettingRows[kDark].valueBox].text, "4294967291");
    EXPECT_EQ(controls[kSettingRows[kMaxGain].trackbar].position, 50);
    EXPECT_EQ(controls[kSettingRows[kWhite].trackbar].position, 43);
    EXPECT_EQ(controls[kSettingRows[kWhite].valueBox].text, "-7");
    EXPECT_EQ(controls[kSettingRows[kRed].trackbar].position, 100);
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "AttachPreviewButton");
    EXPECT_EQ(preview.calls[0].window, controls.ControlWindow(3));
}

// Dragging red to 20 stores 20 - 50 = -30. The same drag also copies every other trackbar back
// into its field, which is why bright falls from 150 to 100; a repeated drag to the same position
// stores nothing new and leaves the preview alone.
TEST_F(TonvistaDialogTest, ScrollStoresAllEightValuesAndRefreshesOnlyOnAChange) {
    settings.bright = 150;
    Open();
    preview.calls.clear();
    EXPECT_FALSE(controls.Drag(kSettingRows[kRed].trackbar, 20));
    EXPECT_EQ(settings.red, -30);
    EXPECT_EQ(controls[kSettingRows[kRed].valueBox].text, "-30");
    // The first scroll replaces a value beyond its trackbar by the trackbar's position.
    EXPECT_EQ(settings.bright, 100);
    EXPECT_EQ(controls[kSettingRows[kBright].valueBox].text, "100");
    EXPECT_EQ(preview.Count("RefreshPreview"), 1);
    EXPECT_FALSE(controls.Drag(kSettingRows[kRed].trackbar, 20));
    EXPECT_EQ(preview.calls.size(), 1u);
}

// Plus on a value at or above the top gives the top, and otherwise adds one. Minus on a value at
// or below the bottom gives the bottom, and otherwise takes one. INT32_MAX and INT32_MIN therefore
// land on the limits without wrapping, for example dark INT32_MIN minus gives 0 and white
// INT32_MAX plus gives 50.
TEST_F(TonvistaDialogTest, StepButtonsStopAtTheirLimitsAndAlwaysRefresh) {
    const struct {
        int row;
        bool plus;
        int32_t before, after;
    } cases[] = {
        {kRed, true, 50, 50},       {kRed, true, 49, 50},      {kRed, false, -50, -50},
        {kBright, false, 0, 0},     {kBright, true, 99, 100},  {kMaxGain, true, 100, 100},
        {kBright, true, 150, 100},  // a too-large value drops to the limit at once
        {kBright, false, 150, 149}, // ... but "-" only takes one off
        {kWhite, false, -80, -50},  {kWhite, true, -80, -79},
        {kDark, true, INT32_MAX, 100},   {kDark, false, INT32_MIN, 0},
        {kWhite, false, INT32_MIN, -50}, {kWhite, true, INT32_MAX, 50},
    };
    // Each case builds its own dialog, because the starting value has to be in the settings before
    // opening.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.plus ? " + " : " - ") + std::to_string(c.before));
        TonvistaSettings s = Defaults();
        plugin_host::RecordingPreview p;
        s.dialogPreview = &p;
        s.*kSettingRows[c.row].field = c.before;
        MemoryDialog m;
        AddControls(m);
        tonvista::TonvistaDialog d(s, system);
        m.Open(d);
        p.calls.clear();
        const auto& row = kSettingRows[c.row];
        EXPECT_TRUE(m.Click(c.plus ? row.plus : row.minus));
        EXPECT_EQ(s.*row.field, c.after);
        EXPECT_EQ(m[row.valueBox].text, std::to_string(c.after));
        // The expected position follows the same rule as opening: add 50 for signed rows, then
        // clamp to the trackbar's 0..100.
        const int position = row.isSigned ? c.after + 50 : c.after;
        EXPECT_EQ(m[row.trackbar].position, position < 0 ? 0 : position > 100 ? 100 : position);
        ASSERT_EQ(p.calls.size(), 1u);
        EXPECT_EQ(p.calls[0].name, "RefreshPreview");
    }
}

// Signed rows reset to 0 and therefore centre at 50; unsigned rows reset to 20, 20 and 50 and sit
// at those positions.
TEST_F(TonvistaDialogTest, ResetButtonsRestoreTheDefaultsAndCentreTheSignedTrackbars) {
    settings = {nullptr, 3, 90, 7, -20, 33, 12, -40, 50};
    Open();
    preview.calls.clear();
    const int32_t expected[8] = {20, 20, 50, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(controls.Click(kSettingRows[i].reset));
        EXPECT_EQ(Field(i), expected[i]);
        EXPECT_EQ(controls[kSettingRows[i].trackbar].position, kSettingRows[i].isSigned ? 50 : expected[i]);
        EXPECT_EQ(controls[kSettingRows[i].valueBox].text, std::to_string(expected[i]));
    }
    EXPECT_EQ(preview.Count("RefreshPreview"), 8);
    // Reset refreshes the preview even when the value is already the default, so the count goes
    // from 8 to 9.
    EXPECT_EQ(controls.Click(kSettingRows[0].reset), true);  // unchanged, still redrawn
    EXPECT_EQ(preview.Count("RefreshPreview"), 9);
}

// The toggle is sent with the dialog's own window, whereas opening attached the preview to button
// 3's window; edit-change and trackbar commands reach the procedure but produce no preview call.
TEST_F(TonvistaDialogTest, PreviewButtonTogglesWithTheDialogWindowAndOtherIdsDoNothing) {
    Open();
    preview.calls.clear();
    EXPECT_FALSE(controls.Click(3));
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "TogglePreview");
    EXPECT_EQ(preview.calls[0].window, controls.DialogWindow());
    EXPECT_FALSE(controls.Command(kSettingRows[0].valueBox, dialog::kEditChange));
    EXPECT_FALSE(controls.Command(kSettingRows[0].trackbar, 0));
    EXPECT_EQ(preview.calls.size(), 1u);
}

// Cancel (id 2) returns 1 and leaves the record byte-for-byte as before, preview pointer included.
// OK (id 1) returns 0 and keeps the edits: red 90 - 50 = 40, bright 7 + 1, white -1 - 1, maxGain
// reset to 50. It also stores the preview passed to ConfigureSettings.
TEST(TonvistaConfigure, CancelRestoresAllNineFieldsAndOkKeepsTheEdits) {
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    auto edit = [](MemoryDialog& m) {
        m.Drag(kSettingRows[kRed].trackbar, 90);
        m.Click(kSettingRows[kBright].plus);
        m.Click(kSettingRows[kWhite].minus);
        m.Click(kSettingRows[kMaxGain].reset);
    };
    const TonvistaSettings before{reinterpret_cast<plugin_api::PreviewControl*>(0x1234), 7, 8, 9, -1, -2, -3, 4, 5};
    for (int ending : {2, 1}) {
        TonvistaSettings s = before;
        MemoryDialog m;
        AddControls(m);
        dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
            edit(d);
            d.Click(ending);
        });
        const int result = tonvista::ConfigureSettings(s, &preview, runner, system);
        if (ending == 2) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << "every field, the preview pointer too";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(s.dialogPreview, &preview);
            EXPECT_EQ(s.red, 40);
            EXPECT_EQ(s.bright, 8);
            EXPECT_EQ(s.white, -2);
            EXPECT_EQ(s.maxGain, 50);
            EXPECT_EQ(s.blue, 5);
        }
    }
    // A dialog that cannot be shown counts as a cancel.
    TonvistaSettings s = before;
    MemoryDialog m;
    // The runner fails with -1 before the edit callback can run, and ConfigureSettings must report
    // that as a cancel.
    dialog::MemoryRunner failing(m, [](MemoryDialog&) {});
    failing.FailWith(-1);
    EXPECT_EQ(tonvista::ConfigureSettings(s, &preview, failing, system), 1);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

// The help path is the host program's folder plus plugins\Tonvista.txt. It is written to debug
// output and followed by a newline, then started as one "Notepad " command line.
TEST(TonvistaHelp, OpensTheTextBesideTheHostInNotepad) {
    dialog::RecordingSystem system;
    system.programPath = "C:\\Video Host\\host.exe";
    tonvista::OpenHelp(system);
    ASSERT_EQ(system.debugOutput.size(), 2u);
    EXPECT_EQ(system.debugOutput[0], "C:\\Video Host\\plugins\\Tonvista.txt");
    EXPECT_EQ(system.debugOutput[1], "\n");
    ASSERT_EQ(system.startedPrograms.size(), 1u);
    EXPECT_EQ(system.startedPrograms[0], "Notepad C:\\Video Host\\plugins\\Tonvista.txt");
}

// The command is 8 characters for "Notepad " plus the folder plus 20 for plugins\Tonvista.txt. A
// 227-character folder gives exactly 255, while 228 gives 256 and is refused with a single "help
// not opened" debug line.
TEST(TonvistaHelp, AFolderTooDeepForTheCommandStartsNothingAndSaysSo) {
    // "Notepad " + folder + "plugins\Tonvista.txt" may take 255 characters, not one more.
    for (const size_t folderLength : {size_t{227}, size_t{228}}) {
        dialog::RecordingSystem system;
        // The folder is "C:\" padded with 'd' and closed with a backslash, so its size is exactly
        // folderLength.
        std::string folder = "C:\\";
        while (folder.size() < folderLength - 1) folder += 'd';
        folder += '\\';
        system.programPath = folder + "host.exe";
        tonvista::OpenHelp(system);
        if (folderLength == 227) {
            ASSERT_EQ(system.startedPrograms.size(), 1u);
            EXPECT_EQ(system.startedPrograms[0].size(), 255u);
        } else {
            EXPECT_TRUE(system.startedPrograms.empty());
            ASSERT_EQ(system.debugOutput.size(), 1u);
            EXPECT_NE(system.debugOutput[0].find("help not opened"), std::string::npos);
        }
    }
}

}  // namespace

// The Rireda settings dialog's decisions, on in-memory controls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "filters/rireda/rireda_dialog.h"
#include "platform/dialog/memory_dialog.h"
#include "plugin_host/recording_preview.h"

namespace {

using dialog::MemoryDialog;
using rireda::MotionParameters;
using rireda::MotionSettings;
using Kind = MemoryDialog::Kind;

// Control ids as the dialog's procedure and the edit-box table use them; 1013 is the filter mode
// label, reached here through rireda::kFilterModeLabel.
constexpr int kStartZoom = 1001, kEndZoom = 1002, kWidth = 1003, kHeight = 1004, kStartX = 1005, kStartY = 1006,
              kEndX = 1007, kEndY = 1008, kStartRotation = 1009, kEndRotation = 1010, kStartFrame = 1011,
              kEndFrame = 1012, kList = 1014;
// Ids 1 and 2 end the dialog as OK and Cancel; 3 is the Preview button whose window the dialog
// hands to the preview.
constexpr int kOk = 1, kCancel = 2, kPreview = 3;

// Compares every byte of the two structures, so a field the test never names must match too, and
// floats match by bits, which keeps 0 and -0 apart.
bool Same(const MotionParameters& a, const MotionParameters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Only the names of the preview calls, in order, so a test can compare the whole sequence in one
// assertion.
std::vector<std::string> Names(const plugin_host::RecordingPreview& preview) {
    std::vector<std::string> names;
    for (const auto& call : preview.calls) names.push_back(call.name);
    return names;
}

// Each edit box comes from rireda::kEditBoxes, so a box added to that table is present here
// without another change.
void AddControls(MemoryDialog& controls) {
    for (int id : {kOk, kCancel, kPreview}) controls.Add(id, Kind::kPushButton);
    for (const rireda::EditBox& box : rireda::kEditBoxes) controls.Add(box.id, Kind::kEdit);
    controls.Add(rireda::kFilterModeLabel, Kind::kStatic).Add(kList, Kind::kList);
}

// Both `current` and `saved` start from the defaults, and the preview pointer lets each test see
// every call the dialog makes.
class RiredaDialogTest : public ::testing::Test {
protected:
    RiredaDialogTest() {
        settings.current = settings.saved = rireda::DefaultParameters();
        settings.dialogPreview = &preview;
    }
    // Opening attaches the Preview button; clearing the recorded calls afterwards leaves only
    // those caused by the test's own actions.
    void Open() {
        AddControls(controls);
        EXPECT_TRUE(controls.Open(procedure));
        preview.calls.clear();
    }
    /// Types into a box and leaves it for the Preview button, as a user does.
    void Enter(int id, const std::string& text) {
        controls.Focus(id);
        controls.Type(id, text);
        controls.Focus(kPreview);
    }

    MotionSettings settings{};
    plugin_host::RecordingPreview preview;
    MemoryDialog controls;
    // Built before the constructor body fills `settings`; the first test shows the boxes are
    // filled from `saved` when the dialog opens, so the values set there are the ones shown.
    rireda::RiredaDialog procedure{settings};
};

TEST_F(RiredaDialogTest, OpeningShowsTheSavedSettingsAndTheModeList) {
    settings.saved.startZoom = 33.333f;
    settings.saved.endRotation = -45.5f;
    settings.saved.startX = -7;
    settings.saved.endFrame = 250;
    settings.saved.filterMode = 7;
    // Filling the boxes on opening sends change notifications; if any of them stored a value, this
    // 999 would be overwritten.
    settings.current.outputWidth = 999;  // the boxes come from `saved`
    AddControls(controls);
    EXPECT_TRUE(controls.Open(procedure));
    // Real boxes show four decimals: 33.333f is shown as "33.3330". Integer boxes show plain
    // digits.
    const std::vector<std::pair<int, std::string>> texts = {
        {kStartZoom, "33.3330"}, {kEndZoom, "100.0000"}, {kWidth, "640"},   {kHeight, "480"},
        {kStartX, "-7"},         {kStartY, "0"},         {kEndX, "0"},      {kEndY, "0"},
        {kStartRotation, "0.0000"}, {kEndRotation, "-45.5000"}, {kStartFrame, "0"}, {kEndFrame, "250"}};
    for (const auto& [id, text] : texts) EXPECT_EQ(controls[id].text, text) << id;
    EXPECT_EQ(controls[kList].items,
              std::vector<std::string>({"Nearest neighbor", "Bilinear", "Bicubic", "Precise bilinear",
                                        "Precise bicubic (A=-0.75)", "Precise bicubic (A=-0.60)",
                                        "Precise bicubic (A=-1.00)", "Lanczos3"}));
    EXPECT_EQ(controls[kList].selection, 7);
    // Opening makes exactly one preview call, which passes the Preview button's own window and not
    // the dialog's.
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "AttachPreviewButton");
    EXPECT_EQ(preview.calls[0].window, controls.ControlWindow(kPreview));
    // Writing the boxes sends their change notifications: none of them may act.
    EXPECT_TRUE(controls.beeps().empty());
    EXPECT_EQ(settings.current.outputWidth, 999);
}

TEST_F(RiredaDialogTest, TheDefaultsShowBicubicAndFourDecimals) {
    Open();
    EXPECT_EQ(controls[kList].items[controls[kList].selection], "Bicubic");
    EXPECT_EQ(controls[kStartZoom].text, "100.0000");
    EXPECT_EQ(controls[kEndZoom].text, "100.0000");
}

// One case for leaving a box: `value` becomes a float or an int32 by the box's reading, and it is
// ignored when the text is refused.
struct Entry {
    int id;
    const char* text;
    bool accepted;
    double value;  // the field afterwards, when accepted
};

TEST_F(RiredaDialogTest, LeavingABoxStoresAnAcceptedValueOrRefusesWithBeepAndFocus) {
    // 28 zeros and "1005" make 32 characters; only the first 31 are read, 28 zeros then "100",
    // which gives 100.
    const std::string longText = std::string(28, '0') + "1005";  // read from its first 31 characters: 100
    // The accepted ranges shown here: zoom 10 to 512, width 16 to 4096, X and Y -2048 to 2048,
    // rotation -10240 to 10240, frames any non-negative int32. "512.00001" passes because it
    // rounds to the float 512.
    const Entry entries[] = {
        {kStartZoom, "5", false, 0},          {kStartZoom, "10", true, 10},
        {kStartZoom, "512", true, 512},       {kStartZoom, "512.5", false, 0},
        {kStartZoom, "512.00001", true, 512}, // the nearest float is 512
        {kStartZoom, "9.99999", false, 0},    {kStartZoom, " \t+20.5xyz", true, 20.5},
        {kStartZoom, "1e2", true, 100},       {kStartZoom, "", false, 0},
        {kStartZoom, "0x20", false, 0},       // read as 0: decimal only
        {kStartZoom, "inf", false, 0},        {kStartZoom, "nan", false, 0},
        {kStartZoom, longText.c_str(), true, 100},
        {kEndZoom, "250.25", true, 250.25},   {kEndZoom, "600", false, 0},
        {kWidth, "15", false, 0},             {kWidth, "16", true, 16},
        {kWidth, "4096", true, 4096},         {kWidth, "4097", false, 0},
        {kWidth, "-16", false, 0},            {kWidth, "4294967312", false, 0},
        {kWidth, "", false, 0},               {kHeight, "720", true, 720},
        {kStartX, "-2048", true, -2048},      {kStartX, "-2049", false, 0},
        {kStartX, "2048", true, 2048},        {kStartX, "2049", false, 0},
        {kStartY, "-5", true, -5},            {kEndX, "77", true, 77},
        {kEndY, "-2048", true, -2048},        {kEndY, "x", false, 0},
        {kStartRotation, "abc", false, 0},    {kStartRotation, "45deg", true, 45},
        {kStartRotation, "-10240", true, -10240}, {kStartRotation, "10240.001", false, 0},
        {kStartRotation, "1,5", true, 1},     // the point is always '.'
        {kStartRotation, "1e-50", true, 0},   // too small for a float: zero
        {kStartRotation, "1e50", false, 0},   // too large: infinity
        {kEndRotation, "-10241", false, 0},   {kEndRotation, ".5", true, 0.5},
        {kStartFrame, "500", true, 500},      // beyond the end frame: accepted
        {kStartFrame, "2147483647", true, 2147483647}, {kStartFrame, "2147483648", false, 0},
        {kEndFrame, "0", true, 0},
    };
    // Each case gets its own settings, preview and dialog, so a refusal's beep and returned focus
    // cannot carry over into the next case.
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::to_string(e.id) + " \"" + e.text + "\"");
        MotionSettings s{};
        s.current = s.saved = rireda::DefaultParameters();
        plugin_host::RecordingPreview p;
        s.dialogPreview = &p;
        MemoryDialog m;
        AddControls(m);
        rireda::RiredaDialog d(s);
        m.Open(d);
        p.calls.clear();
        m.Focus(e.id);
        m.Type(e.id, e.text);
        m.Focus(kPreview);
        // The table row tells which field the box writes, whether it reads a real or an integer,
        // and which preview calls follow.
        const rireda::EditBox* box = nullptr;
        for (const auto& b : rireda::kEditBoxes)
            if (b.id == e.id) box = &b;
        MotionParameters expected = rireda::DefaultParameters();
        // A refused text leaves `current` untouched, asks for one question beep, puts the focus
        // back into the box and makes no preview call.
        if (!e.accepted) {
            EXPECT_TRUE(Same(s.current, expected));
            EXPECT_EQ(m.beeps(), std::vector<unsigned>({dialog::kBeepQuestion}));
            EXPECT_EQ(m.focus(), e.id);
            EXPECT_TRUE(p.calls.empty());
            continue;
        }
        // Writes through the row's pointer to member, so the expected structure differs from the
        // defaults only in that box's field.
        if (box->reading == rireda::BoxReading::kReal) expected.*box->realField = static_cast<float>(e.value);
        else expected.*box->integerField = static_cast<int32_t>(e.value);
        EXPECT_TRUE(Same(s.current, expected));
        // Leaving a box writes only to `current`; `saved` changes only when the dialog ends with
        // OK.
        EXPECT_TRUE(Same(s.saved, rireda::DefaultParameters()));
        EXPECT_TRUE(m.beeps().empty());
        EXPECT_EQ(m.focus(), kPreview);
        // A box marked to rebuild tears the preview down and rebuilds it; any other accepted box
        // only refreshes it.
        EXPECT_EQ(Names(p), box->rebuildsPreview ? std::vector<std::string>({"TearDownPreview", "RebuildPreview"})
                                                 : std::vector<std::string>({"RefreshPreview"}));
    }
}

// Typing, gaining the focus, change, update and an unknown code 0x0700 are all handled but store
// nothing; only the loss of the focus reads the text.
TEST_F(RiredaDialogTest, OnlyTheLossOfTheFocusReadsABox) {
    Open();
    controls.Focus(kWidth);
    controls.Type(kWidth, "5");  // sends the update and change notifications
    for (int notification : {dialog::kEditSetFocus, dialog::kEditChange, dialog::kEditUpdate, 0x0700})
        EXPECT_TRUE(controls.Command(kWidth, notification));
    EXPECT_TRUE(controls.beeps().empty());
    EXPECT_TRUE(preview.calls.empty());
    EXPECT_EQ(settings.current.outputWidth, 640);
    // The static label's commands are not handled, so Command reports false for them.
    EXPECT_FALSE(controls.Command(rireda::kFilterModeLabel, 0));
}

// Moving to the end zoom box makes the start zoom box refuse "5" and take the focus back; the end
// zoom box's own loss report must then be ignored, or its "200" would be stored.
TEST_F(RiredaDialogTest, RefocusingARefusedBoxIgnoresTheLossReportedByTheBoxLeftFor) {
    // Putting the focus back takes it from the box the user moved to, which then reports
    // a loss of focus too (as the real controls do).
    Open();
    controls.Focus(kStartZoom);
    controls.Type(kStartZoom, "5");
    controls.Type(kEndZoom, "200");  // a valid text the box was never left with
    controls.Focus(kEndZoom);
    EXPECT_EQ(controls.focus(), kStartZoom);
    EXPECT_EQ(controls.beeps().size(), 1u);
    EXPECT_TRUE(preview.calls.empty());
    EXPECT_TRUE(Same(settings.current, settings.saved));
}

// Width 5000 and height 8 both come in unchecked; without ignoring the second report, each box
// would refuse in turn and send the focus back to the other without end.
TEST_F(RiredaDialogTest, TwoRefusedBoxesDoNotPassTheFocusBackAndForth) {
    // A script may leave values the boxes refuse; moving between two of them ends at once.
    settings.saved.outputWidth = settings.current.outputWidth = 5000;
    settings.saved.outputHeight = settings.current.outputHeight = 8;
    Open();
    controls.Focus(kWidth);
    controls.Focus(kHeight);
    EXPECT_EQ(controls.focus(), kWidth);
    EXPECT_EQ(controls.beeps().size(), 1u);
    EXPECT_TRUE(Same(settings.current, settings.saved));
}

// Choosing an entry stores its index at once and refreshes the preview.
TEST_F(RiredaDialogTest, TheListStoresItsSelectionEvenNone) {
    Open();
    EXPECT_TRUE(controls.Choose(kList, 7));
    EXPECT_EQ(settings.current.filterMode, 7);
    EXPECT_EQ(Names(preview), std::vector<std::string>({"RefreshPreview"}));
    // A mode beyond the list (from a script) selects nothing; any notification of the
    // list then stores the -1 the list reports, which renders as the default mode does.
    MotionSettings s{};
    s.current = s.saved = rireda::DefaultParameters();
    s.current.filterMode = s.saved.filterMode = 9;
    MemoryDialog m;
    AddControls(m);
    rireda::RiredaDialog d(s);
    m.Open(d);
    EXPECT_EQ(m[kList].selection, -1);
    // Notification 3 is the list gaining the focus; even this stores the list's selection.
    EXPECT_TRUE(m.Command(kList, 3));  // the list got the focus
    EXPECT_EQ(s.current.filterMode, -1);
    // A stored -1 renders as mode 2, the default "Bicubic".
    EXPECT_EQ(rireda::ScaleModeForFilterMode(-1), rireda::ScaleModeForFilterMode(2));
}

// The toggle receives the dialog's window, not the button's.
TEST_F(RiredaDialogTest, PreviewButtonTogglesWithTheDialogWindow) {
    Open();
    EXPECT_TRUE(controls.Click(kPreview));
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "TogglePreview");
    EXPECT_EQ(preview.calls[0].window, controls.DialogWindow());
}

// Each run edits every field and chooses mode 0, then ends with OK or Cancel; OK makes `current`
// and `saved` equal to the edits, Cancel puts both back.
TEST(RiredaConfigure, OkCommitsAndCancelRestoresEveryField) {
    for (const int ending : {kOk, kCancel}) {
        SCOPED_TRACE(ending == kOk ? "OK" : "Cancel");
        plugin_host::RecordingPreview preview;
        MotionSettings s{};
        s.current = s.saved = rireda::DefaultParameters();
        const MotionParameters before = s.saved;
        bool returned = true;
        MemoryDialog m;
        AddControls(m);
        dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
            const std::pair<int, const char*> edits[] = {
                {kStartZoom, "50"}, {kEndZoom, "200"},   {kStartRotation, "10"}, {kEndRotation, "-20"},
                {kWidth, "320"},    {kHeight, "240"},    {kStartX, "1"},         {kStartY, "2"},
                {kEndX, "3"},       {kEndY, "4"},        {kStartFrame, "5"},     {kEndFrame, "6"}};
            for (const auto& [id, text] : edits) {
                d.Focus(id);
                d.Type(id, text);
            }
            // Moving the focus to the list makes the end frame box lose the focus, which is the
            // only way its "6" gets stored.
            d.Focus(kList);
            d.Choose(kList, 0);
            returned = d.Click(ending);
        });
        // ConfigureSettings returns 0 for OK and 1 for Cancel, records the preview it was given,
        // and closes that preview exactly once, as its last call.
        const int result = rireda::ConfigureSettings(s, &preview, runner);
        EXPECT_EQ(s.dialogPreview, &preview);
        EXPECT_EQ(preview.calls.back().name, "ClosePreview");
        EXPECT_EQ(preview.Count("ClosePreview"), 1);
        if (ending == kOk) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(returned);
            // Fields in declaration order: zooms, rotations, width, height, start X, start Y, end
            // X, end Y, frames, mode.
            const MotionParameters expected{50, 200, 10, -20, 320, 240, 1, 2, 3, 4, 5, 6, 0};
            EXPECT_TRUE(Same(s.current, expected));
            EXPECT_TRUE(Same(s.saved, expected));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(returned);
            EXPECT_TRUE(Same(s.current, before));
            EXPECT_TRUE(Same(s.saved, before));
        }
    }
}

// The start zoom box is left normally, so OK keeps its 50; the end zoom box still holds the focus
// at the end, so neither "300" nor the refused "5" is read and no beep is asked for.
TEST(RiredaConfigure, EndingWithTheFocusInABoxChangesNothingAfterwards) {
    // Ending moves the focus out of the box: its text, new or refused, is not read then.
    for (const int ending : {kOk, kCancel}) {
        for (const char* text : {"300", "5"}) {
            SCOPED_TRACE(std::string(ending == kOk ? "OK " : "Cancel ") + text);
            plugin_host::RecordingPreview preview;
            MotionSettings s{};
            s.current = s.saved = rireda::DefaultParameters();
            MemoryDialog m;
            AddControls(m);
            dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
                d.Focus(kStartZoom);
                d.Type(kStartZoom, "50");
                d.Focus(kEndZoom);
                d.Type(kEndZoom, text);
                d.Click(ending);
            });
            EXPECT_EQ(rireda::ConfigureSettings(s, &preview, runner), ending == kOk ? 0 : 1);
            EXPECT_EQ(preview.calls.back().name, "ClosePreview");
            EXPECT_TRUE(m.beeps().empty());
            EXPECT_EQ(s.current.startZoom, ending == kOk ? 50.0f : 100.0f);
            EXPECT_EQ(s.current.endZoom, 100.0f);
            EXPECT_TRUE(Same(s.current, s.saved));
        }
    }
}

// When the runner cannot show the dialog, its code -1 is returned as it is and the settings stay
// as they were, though the preview pointer is still recorded.
TEST(RiredaConfigure, ADialogThatCannotBeShownPassesTheSystemsCodeOn) {
    plugin_host::RecordingPreview preview;
    MotionSettings s{};
    s.current = s.saved = rireda::DefaultParameters();
    MemoryDialog m;
    dialog::MemoryRunner failing(m, [](MemoryDialog&) {});
    failing.FailWith(-1);
    EXPECT_EQ(rireda::ConfigureSettings(s, &preview, failing), -1);
    EXPECT_EQ(s.dialogPreview, &preview);
    EXPECT_TRUE(Same(s.current, rireda::DefaultParameters()));
}

// Leading whitespace is skipped, and a sign, digits, a point and a complete exponent are read. The
// rest is ignored: "1e+" reads 1, and "0x1p3" reads only its leading 0. Infinity and NaN words are
// refused; an underflow gives 0 and an overflow gives a signed HUGE_VALF.
TEST(RiredaReadReal, ReadsOnlyTheDecimalFormAndIgnoresTheRest) {
    const struct {
        const char* text;
        bool read;
        float value;
    } cases[] = {
        {"12.5", true, 12.5f},   {"  -3", true, -3.0f},   {"\n\v\f\r\t7", true, 7.0f}, {"+.25e1", true, 2.5f},
        {"1.", true, 1.0f},      {"1e", true, 1.0f},      {"1e+", true, 1.0f},         {"2E-1x", true, 0.2f},
        {"0x1p3", true, 0.0f},   {"00012", true, 12.0f},  {"0.1", true, 0.1f},         {"-0", true, -0.0f},
        {"", false, 0},          {"   ", false, 0},       {".", false, 0},             {"-", false, 0},
        {"+-1", false, 0},       {"- 1", false, 0},       {"e5", false, 0},            {"inf", false, 0},
        {"infinity", false, 0},  {"NAN", false, 0},       {"x1", false, 0},
        {"1e-46", true, 0.0f},   {"0.00000000000000000000000000000000000000000000001", true, 0.0f},
        {"1e39", true, HUGE_VALF}, {"-1e99999999999", true, -HUGE_VALF},
        {"100000000000000000000000000000000000000000", true, HUGE_VALF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A sentinel shows that a refused text leaves the output as it was.
        float value = 12345.0f;
        EXPECT_EQ(rireda::ReadReal(c.text, value), c.read);
        if (!c.read) {
            EXPECT_EQ(value, 12345.0f);
            continue;
        }
        EXPECT_EQ(value, c.value);
        // EXPECT_EQ holds -0 equal to 0, so the sign is checked apart from it.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

}  // namespace

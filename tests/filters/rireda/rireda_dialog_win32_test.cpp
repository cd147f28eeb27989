// The real Rireda dialog in the built motion.vdf, opened through Configure with a real
// parent window and driven with the messages real controls send.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialog_support/dialog_driver.h"
#include "filters/rireda/settings.h"
#include "support/plugin_paths.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace {

using namespace dialogtest;
using rireda::MotionParameters;
using rireda::MotionSettings;

// The same control ids the dialog template uses; the template test below finds each of them.
constexpr int kStartZoom = 1001, kEndZoom = 1002, kWidth = 1003, kHeight = 1004, kStartX = 1005, kStartY = 1006,
              kEndX = 1007, kEndY = 1008, kStartRotation = 1009, kEndRotation = 1010, kStartFrame = 1011,
              kEndFrame = 1012, kList = 1014;
constexpr int kPreview = 3;
// A script line with the default settings, used to reset the filter before each case. By the order
// traced from the saved script further down, its fields are width, height, start X, end X, start
// Y, end Y, start frame, end frame, the two zooms times 1000, the two rotations times 1000, then
// the mode.
const char kDefaultLine[] = "Config(640,480,0,0,0,0,0,100,100000,100000,0,0,2)";

// The beeps the dialog asks for, observed in place of the system's MessageBeep.
std::vector<UINT> g_beeps;
// Stands in for MessageBeep through the replaced import and reports success, so the dialog goes on
// as if the sound had played.
BOOL WINAPI RecordBeep(UINT sound) {
    g_beeps.push_back(sound);
    return TRUE;
}

// Every command the dialog window receives, in order, seen ahead of its procedure.
std::vector<std::pair<int, int>> g_commands;
WNDPROC g_dialogProcedure = nullptr;
// Every WM_COMMAND is logged as an id and notification pair before the dialog's own procedure sees
// it, so a test can check where a notification falls relative to OK or Cancel.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_COMMAND) g_commands.emplace_back(LOWORD(w), HIWORD(w));
    return CallWindowProcA(g_dialogProcedure, window, message, w, l);
}
// The previous window procedure returned by SetWindowLongPtrA is kept so RecordCommands can pass
// each message on unchanged.
void WatchCommands(HWND dialog) {
    g_commands.clear();
    g_dialogProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordCommands)));
}

bool Same(const MotionParameters& a, const MotionParameters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class RiredaRealDialog : public RealDialogTest {
protected:
    RiredaRealDialog() : RealDialogTest(PluginPath("motion"), 64, 48) {}
    // If the import was not replaced, real beeps would go unseen and every "no beep" check would
    // pass for nothing, so the test stops here. The log is global and is cleared for each test.
    void SetUp() override {
        RealDialogTest::SetUp();
        ASSERT_TRUE(beep.replaced());
        g_beeps.clear();
    }
    MotionSettings& settings() { return instance.settings<MotionSettings>(); }
    // The command hook goes in before the test's own actions, so none of their notifications are
    // missed.
    int Open(const std::function<void(HWND)>& user) {
        return RealDialogTest::Open([&](HWND dialog) {
            WatchCommands(dialog);
            user(dialog);
        });
    }
    /// Moves the focus into a box, then forgets what that did.
    void FocusAndForget(HWND dialog, int id) {
        FocusOn(dialog, id);
        ASSERT_EQ(FocusedId(dialog), id);
        instance.preview().calls.clear();
        g_beeps.clear();
        g_commands.clear();
    }

    // Replaces the plugin module's MessageBeep import for the fixture's lifetime; SetUp checks
    // that it worked.
    ImportReplacement beep{module, "user32.dll", "MessageBeep", reinterpret_cast<void*>(&RecordBeep)};
};

// Where the template places a box and its label, and whether the box should accept digits only
// (ES_NUMBER).
struct BoxPlace {
    int id;
    const char* label;
    int labelX, labelY, x, y;
    bool digitsOnly;
};
// All twelve edit boxes, each expected at 64 by 13 template units.
const BoxPlace kBoxes[12] = {
    {kWidth, "Width", 6, 7, 61, 7, true},
    {kHeight, "Height", 6, 24, 61, 24, true},
    {kStartZoom, "Starting zoom", 6, 63, 61, 63, false},
    {kEndZoom, "Ending zoom", 6, 81, 61, 81, false},
    {kStartRotation, "Starting rotation", 6, 119, 61, 119, false},
    {kEndRotation, "Ending rotation", 6, 136, 61, 136, false},
    {kStartX, "Starting X pos", 172, 7, 225, 7, false},
    {kStartY, "Starting Y pos", 172, 24, 225, 24, false},
    {kEndX, "Ending X pos", 172, 62, 225, 62, false},
    {kEndY, "Ending Y pos", 172, 79, 225, 79, false},
    {kStartFrame, "Starting frame", 172, 119, 225, 119, true},
    {kEndFrame, "Ending frame", 172, 136, 225, 136, true},
};

// Dialog resource 101, read from the built module itself.
TEST_F(RiredaRealDialog, TemplateHasEveryControlInItsPlace) {
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    EXPECT_EQ(t.caption, "Filter: Rireda");
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_EQ(std::vector<int>({t.width, t.height}), std::vector<int>({297, 215}));
    const DWORD frame = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    EXPECT_EQ(t.style & frame, frame);
    auto find = [&](int id) -> const TemplateItem* {
        for (const TemplateItem& item : t.items)
            if (item.id == id) return &item;
        return nullptr;
    };
    auto place = [](const TemplateItem* item) { return std::vector<int>({item->x, item->y, item->width, item->height}); };
    for (const BoxPlace& b : kBoxes) {
        SCOPED_TRACE(b.label);
        const TemplateItem* box = find(b.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->className, "edit");
        EXPECT_EQ(place(box), std::vector<int>({b.x, b.y, 64, 13}));
        EXPECT_EQ((box->style & ES_NUMBER) != 0, b.digitsOnly);
        EXPECT_TRUE(box->style & ES_AUTOHSCROLL);
        EXPECT_TRUE(box->style & WS_TABSTOP);
        const auto label = std::find_if(t.items.begin(), t.items.end(),
                                        [&](const TemplateItem& item) { return item.text == b.label; });
        ASSERT_NE(label, t.items.end());
        EXPECT_EQ(label->className, "static");
        EXPECT_EQ(std::vector<int>({label->x, label->y}), std::vector<int>({b.labelX, b.labelY}));
        // A label must end before its box begins, so the two sit side by side on one line.
        EXPECT_LE(label->x + label->width, b.x) << "beside its box, not under it";
    }
    const TemplateItem* modeLabel = find(1013);
    ASSERT_NE(modeLabel, nullptr);
    EXPECT_EQ(modeLabel->className, "static");
    EXPECT_EQ(modeLabel->text, "Filter mode");
    EXPECT_EQ(place(modeLabel), std::vector<int>({6, 164, 46, 12}));
    const TemplateItem* list = find(kList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->className, "combobox");
    // The low two style bits select the combo box kind; a drop-down list does not let the user
    // type a mode.
    EXPECT_EQ(list->style & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
    EXPECT_EQ(place(list), std::vector<int>({54, 164, 124, 56}));
    const struct {
        int id;
        const char* text;
        int x;
        bool isDefault;
    } buttons[] = {{1, "OK", 114, true}, {2, "Cancel", 177, false}, {kPreview, "Preview", 240, false}};
    for (const auto& b : buttons) {
        const TemplateItem* button = find(b.id);
        ASSERT_NE(button, nullptr) << b.text;
        EXPECT_EQ(button->className, "button");
        EXPECT_EQ(button->text, b.text);
        EXPECT_EQ(place(button), std::vector<int>({b.x, 193, 50, 14}));
        // The low four bits hold the button type; only OK is the default button, the one Enter
        // presses.
        EXPECT_EQ((button->style & 0xF) == BS_DEFPUSHBUTTON, b.isDefault) << b.text;
    }
}

// The live window is compared with the template, and then the default values and the mode list are
// checked. Cancel ends the dialog with 1.
TEST_F(RiredaRealDialog, LiveDialogMatchesTheTemplateAndShowsTheDefaults) {
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    const int result = Open([&](HWND dialog) {
        for (const std::string& difference : LiveDifferences(dialog, t)) ADD_FAILURE() << difference;
        EXPECT_EQ(GetParent(dialog), ParentHandle()) << "owned by the host's window";
        const std::vector<std::pair<int, std::string>> texts = {
            {kWidth, "640"},  {kHeight, "480"}, {kStartZoom, "100.0000"}, {kEndZoom, "100.0000"},
            {kStartX, "0"},   {kEndY, "0"},     {kStartRotation, "0.0000"}, {kEndRotation, "0.0000"},
            {kStartFrame, "0"}, {kEndFrame, "100"}};
        for (const auto& [id, text] : texts) EXPECT_EQ(ControlText(dialog, id), text) << id;
        EXPECT_EQ(ListEntries(dialog, kList),
                  std::vector<std::string>({"Nearest neighbor", "Bilinear", "Bicubic", "Precise bilinear",
                                            "Precise bicubic (A=-0.75)", "Precise bicubic (A=-0.60)",
                                            "Precise bicubic (A=-1.00)", "Lanczos3"}));
        EXPECT_EQ(ListSelection(dialog, kList), 2);
        EXPECT_EQ(ControlText(dialog, kList), "Bicubic");
        const auto& calls = instance.preview().calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "AttachPreviewButton");
        EXPECT_EQ(calls[0].window, GetDlgItem(dialog, kPreview));
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(g_beeps.empty());
}

// The same leaving rules on the real controls. `rebuilds` says which preview calls an accepted
// text makes: the X, Y and frame boxes rebuild the preview, while zoom, width and rotation only
// refresh it.
TEST_F(RiredaRealDialog, LeavingABoxStoresAnAcceptedValueOrRefusesWithBeepAndFocus) {
    const std::string longText = std::string(28, '0') + "1005";  // the box is read from 31 characters: 100
    const struct {
        int id;
        std::string text;
        bool accepted;
        double value;
        bool rebuilds;
    } entries[] = {
        {kStartZoom, "5", false, 0, false},      {kStartZoom, "10", true, 10, false},
        {kStartZoom, "512", true, 512, false},   {kStartZoom, "512.5", false, 0, false},
        {kStartZoom, longText, true, 100, false}, {kStartZoom, "0x20", false, 0, false},
        {kEndZoom, "inf", false, 0, false},      {kWidth, "15", false, 0, false},
        {kWidth, "16", true, 16, false},         {kWidth, "4096", true, 4096, false},
        {kWidth, "4097", false, 0, false},       {kHeight, "", false, 0, false},
        {kStartX, "-2048", true, -2048, true},   {kStartX, "-2049", false, 0, true},
        {kEndY, "2048", true, 2048, true},       {kStartRotation, "abc", false, 0, false},
        {kStartRotation, "45deg", true, 45, false}, {kEndRotation, "-10240", true, -10240, false},
        {kStartFrame, "500", true, 500, true},   // beyond the end frame
        {kEndFrame, "2147483648", false, 0, true},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(std::to_string(e.id) + " \"" + e.text + "\"");
        // Resets the filter, so each case starts from the defaults whatever the previous one
        // stored.
        instance.Configure(kDefaultLine);
        const int result = Open([&](HWND dialog) {
            FocusAndForget(dialog, e.id);
            TypeText(dialog, e.id, e.text);
            FocusOn(dialog, kPreview);
            MotionParameters expected = rireda::DefaultParameters();
            if (e.accepted) {
                // Only the ids that some accepted entry uses have a case; adding an accepted entry
                // for another box fails here until it gets a case.
                switch (e.id) {
                case kStartZoom: expected.startZoom = static_cast<float>(e.value); break;
                case kStartRotation: expected.startRotation = static_cast<float>(e.value); break;
                case kEndRotation: expected.endRotation = static_cast<float>(e.value); break;
                case kWidth: expected.outputWidth = static_cast<int32_t>(e.value); break;
                case kStartX: expected.startX = static_cast<int32_t>(e.value); break;
                case kEndY: expected.endY = static_cast<int32_t>(e.value); break;
                case kStartFrame: expected.startFrame = static_cast<int32_t>(e.value); break;
                default: ADD_FAILURE() << "no field for " << e.id;
                }
                EXPECT_TRUE(g_beeps.empty());
                EXPECT_EQ(FocusedId(dialog), kPreview);
                EXPECT_EQ(PreviewCalls(), e.rebuilds ? std::vector<std::string>({"TearDownPreview", "RebuildPreview"})
                                              : std::vector<std::string>({"RefreshPreview"}));
            } else {
                EXPECT_EQ(g_beeps, std::vector<UINT>({MB_ICONQUESTION}));
                EXPECT_EQ(FocusedId(dialog), e.id);
                EXPECT_TRUE(PreviewCalls().empty());
            }
            EXPECT_TRUE(Same(settings().current, expected));
            EXPECT_TRUE(Same(settings().saved, rireda::DefaultParameters()));
            Click(dialog, 2);
        });
        EXPECT_EQ(result, 1);
    }
}

// Only the focus notifications of edit boxes, in the order the dialog received them.
std::vector<std::pair<int, int>> EditFocusCommands() {
    std::vector<std::pair<int, int>> seen;
    for (const auto& c : g_commands)
        if (c.second == EN_SETFOCUS || c.second == EN_KILLFOCUS) seen.push_back(c);
    return seen;
}

// After the start zoom box takes the focus back, "50" is typed and it is left normally. Then
// leaving the end zoom box stores its "200", which was never read before; each of the two stores
// refreshes the preview once.
TEST_F(RiredaRealDialog, PuttingTheFocusBackTakesItFromTheBoxLeftForWhoseReportIsIgnored) {
    // What the real controls do: the refused box reports its loss, the focus goes back to
    // it from inside that report, which makes the box the user moved to report a loss of
    // the focus it never got; only then does the refused box get the focus again.
    const int result = Open([&](HWND dialog) {
        FocusAndForget(dialog, kStartZoom);
        TypeText(dialog, kEndZoom, "200");  // valid, never left: must not be read
        TypeText(dialog, kStartZoom, "5");
        FocusOn(dialog, kEndZoom);
        const std::vector<std::pair<int, int>> expected = {
            {kStartZoom, EN_KILLFOCUS}, {kEndZoom, EN_KILLFOCUS}, {kStartZoom, EN_SETFOCUS}};
        EXPECT_EQ(EditFocusCommands(), expected);
        EXPECT_EQ(FocusedId(dialog), kStartZoom);
        EXPECT_EQ(g_beeps, std::vector<UINT>({MB_ICONQUESTION}));
        EXPECT_TRUE(PreviewCalls().empty());
        EXPECT_TRUE(Same(settings().current, settings().saved));
        // Mended, the box is left normally, and the next box reads its own text when left.
        TypeText(dialog, kStartZoom, "50");
        FocusOn(dialog, kEndZoom);
        FocusOn(dialog, kPreview);
        EXPECT_EQ(settings().current.startZoom, 50.0f);
        EXPECT_EQ(settings().current.endZoom, 200.0f);
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RefreshPreview", "RefreshPreview"}));
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
}

// Width 5000 and height 8 come from a script the boxes would refuse; ending at the width box with
// a single beep shows that the height box's loss report was ignored.
TEST_F(RiredaRealDialog, TwoRefusedBoxesFromAScriptDoNotPassTheFocusBackAndForth) {
    instance.Configure("Config(5000,8,0,0,0,0,0,100,100000,100000,0,0,2)");
    const int result = Open([&](HWND dialog) {
        FocusAndForget(dialog, kWidth);
        FocusOn(dialog, kHeight);
        EXPECT_EQ(FocusedId(dialog), kWidth);
        EXPECT_EQ(g_beeps, std::vector<UINT>({MB_ICONQUESTION}));
        EXPECT_TRUE(Same(settings().current, settings().saved));
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
}

// OK saves the chosen mode 7. Then mode 9, beyond the eight entries, selects nothing, and giving
// the list the focus stores -1; Cancel brings back the 9.
TEST_F(RiredaRealDialog, TheListStoresItsSelectionAndAModeBeyondItBecomesNone) {
    const int result = Open([&](HWND dialog) {
        FocusAndForget(dialog, kWidth);
        ChooseEntry(dialog, kList, 7);
        EXPECT_EQ(settings().current.filterMode, 7);
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RefreshPreview"}));
        Click(dialog, 1);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(settings().saved.filterMode, 7);

    instance.Configure("Config(640,480,0,0,0,0,0,100,100000,100000,0,0,9)");
    EXPECT_EQ(Open([&](HWND dialog) {
                  EXPECT_EQ(ListSelection(dialog, kList), -1);
                  FocusAndForget(dialog, kWidth);
                  FocusOn(dialog, kList);  // the list reports getting the focus
                  EXPECT_EQ(settings().current.filterMode, -1);
                  Click(dialog, 2);
              }),
              1);
    EXPECT_EQ(settings().current.filterMode, 9) << "restored by Cancel";
}

// While the dialog is open, the saved script already reflects `current`: a zoom of 50 becomes
// 50000 and a rotation of -20.5 becomes -20500. Moving the focus to Preview first makes the end
// frame box get read.
TEST_F(RiredaRealDialog, OkCommitsAndCancelRestoresEveryField) {
    for (const int ending : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(ending == IDOK ? "OK" : "Cancel");
        instance.Configure(kDefaultLine);
        instance.preview().calls.clear();
        const int result = Open([&](HWND dialog) {
            const std::pair<int, const char*> edits[] = {
                {kStartZoom, "50"}, {kEndZoom, "200"}, {kStartRotation, "10"}, {kEndRotation, "-20.5"},
                {kWidth, "320"},    {kHeight, "240"},  {kStartX, "1"},         {kStartY, "2"},
                {kEndX, "3"},       {kEndY, "4"},      {kStartFrame, "5"},     {kEndFrame, "6"}};
            for (const auto& [id, text] : edits) {
                FocusOn(dialog, id);
                TypeText(dialog, id, text);
            }
            FocusOn(dialog, kPreview);
            ChooseEntry(dialog, kList, 0);
            EXPECT_EQ(instance.SaveScript(), "Config(320,240,1,3,2,4,5,6,50000,200000,10000,-20500,0)");
            Click(dialog, kPreview);
            Click(dialog, ending);
        });
        const std::vector<std::string> calls = PreviewCalls();
        ASSERT_GE(calls.size(), 3u);
        // The Preview click shows as TogglePreview, and closing the dialog always adds
        // ClosePreview last.
        EXPECT_EQ(calls[calls.size() - 2], "TogglePreview");
        EXPECT_EQ(calls.back(), "ClosePreview");
        EXPECT_TRUE(g_beeps.empty());
        const MotionSettings& s = settings();
        EXPECT_TRUE(Same(s.current, s.saved));
        if (ending == IDOK) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(instance.SaveScript(), "Config(320,240,1,3,2,4,5,6,50000,200000,10000,-20500,0)");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(instance.SaveScript(), kDefaultLine);
        }
    }
}

// A WM_COMMAND sent straight to the dialog acts like Enter or Escape and leaves the focus in the
// box. The box's loss report then arrives after the ending command, and the test checks that it is
// ignored: whether the text is "300" or the refused "5", nothing is stored and no beep is asked
// for.
TEST_F(RiredaRealDialog, EndingWithTheFocusInABoxChangesNothingAfterwards) {
    // Ending the dialog takes the focus from the box that holds it, and the box reports
    // that after OK or Cancel has done its work: the report is not acted on.
    for (const int ending : {IDCANCEL, IDOK}) {
        for (const char* text : {"300", "5"}) {
            SCOPED_TRACE(std::string(ending == IDOK ? "OK " : "Cancel ") + text);
            instance.Configure(kDefaultLine);
            instance.preview().calls.clear();
            const int result = Open([&](HWND dialog) {
                FocusAndForget(dialog, kEndZoom);
                TypeText(dialog, kEndZoom, text);
                // Enter or Escape: the dialog manager sends the command, the focus stays in the box
                // (a click would move it to the button first, and the box be left normally).
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ending, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, ending)));
            });
            EXPECT_EQ(result, ending == IDOK ? 0 : 1);
            const auto afterEnding = std::find(g_commands.begin(), g_commands.end(), std::make_pair(ending, BN_CLICKED));
            ASSERT_NE(afterEnding, g_commands.end());
            EXPECT_NE(std::find(afterEnding, g_commands.end(), std::make_pair(kEndZoom, static_cast<int>(EN_KILLFOCUS))),
                      g_commands.end())
                << "the system reports the loss after the end";
            EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"ClosePreview"}));
            EXPECT_TRUE(g_beeps.empty());
            EXPECT_TRUE(Same(settings().current, rireda::DefaultParameters()));
            EXPECT_TRUE(Same(settings().saved, rireda::DefaultParameters()));
        }
    }
}

}  // namespace

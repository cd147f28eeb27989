// The real Tonvista dialog in the built Tonvista.vdf, opened through Configure with a
// real parent window and driven with the messages real controls send.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "dialog_support/dialog_driver.h"
#include "support/plugin_paths.h"

namespace {

using namespace dialogtest;

// One setting row: its static label, the control ids of its value box, trackbar and minus, plus
// and reset buttons, and the reset button's caption. Y is the trackbar's top in dialog units, and
// the label must sit a few units below it.
struct Row {
    const char* label;
    int box, trackbar, minus, plus, reset;
    const char* resetText;
    int y;
};
// Rows follow the same order as kSettingRows in the in-memory tests. The three unsigned rows reset
// with "N" and the five signed rows with "0".
const Row kRows[8] = {
    {"Bright", 1029, 1030, 1032, 1031, 1028, "N", 20}, {"Dark", 1039, 1040, 1042, 1041, 1038, "N", 35},
    {"MaxGain", 1037, 1034, 1036, 1035, 1033, "N", 49}, {"White", 1016, 1012, 1025, 1024, 1009, "0", 88},
    {"Black", 1000, 1011, 1027, 1026, 1010, "0", 102},  {"Red", 1013, 1006, 1018, 1017, 1003, "0", 142},
    {"Green", 1014, 1007, 1020, 1019, 1004, "0", 156},  {"Blue", 1015, 1008, 1022, 1021, 1005, "0", 171},
};

// The plugin's record is read through this layout, so the field order must stay as it is: the
// preview pointer, then the eight settings in the same order as kRows.
struct Settings {
    void* dialogPreview;
    int32_t bright, dark, maxGain, white, black, red, green, blue;
};

class TonvistaRealDialog : public RealDialogTest {
protected:
    TonvistaRealDialog() : RealDialogTest(PluginPath("Tonvista"), 64, 48) {}
    Settings& settings() { return instance.settings<Settings>(); }
};

// Reads dialog resource 101 from the loaded module and checks its caption, font, size and frame
// style. It then checks the three group boxes, every row's label, box, trackbar and buttons, and
// the bottom buttons, allowing one unit of slack where two placements are accepted.
TEST_F(TonvistaRealDialog, TemplateHasEveryControlInItsPlace) {
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    EXPECT_EQ(t.caption, "Tonvista filter - Parameters");
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_EQ(t.width, 233);
    EXPECT_EQ(t.height, 220);
    EXPECT_EQ(t.style & (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU),
              static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    auto find = [&](int id) -> const TemplateItem* {
        for (const TemplateItem& item : t.items)
            if (item.id == id) return &item;
        return nullptr;
    };
    // Labels and group boxes are found by text and only among items whose id is -1, so a button
    // with the same caption cannot match.
    auto findText = [&](const std::string& text) -> const TemplateItem* {
        for (const TemplateItem& item : t.items)
            if (item.text == text && item.id == -1) return &item;
        return nullptr;
    };
    const struct {
        const char* title;
        int x, y, w, h;
    } groups[] = {{"General", 7, 7, 219, 62}, {"Stretch target points", 7, 78, 219, 43}, {"Color temperature", 7, 130, 219, 58}};
    for (const auto& g : groups) {
        const TemplateItem* item = findText(g.title);
        ASSERT_NE(item, nullptr) << g.title;
        // A button's type lives in the low four bits of its style, which must read BS_GROUPBOX for
        // a group box.
        EXPECT_EQ(item->style & 0xF, static_cast<DWORD>(BS_GROUPBOX));
        EXPECT_EQ(std::vector<int>({item->x, item->y, item->width, item->height}), std::vector<int>({g.x, g.y, g.w, g.h}));
    }
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.label);
        const TemplateItem* label = findText(row.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x, 12);
        EXPECT_GE(label->y - row.y, 2);
        EXPECT_LE(label->y - row.y, 5);
        const TemplateItem* box = find(row.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->className, "edit");
        EXPECT_TRUE(box->style & ES_READONLY);
        EXPECT_TRUE(box->style & ES_RIGHT);
        EXPECT_GE(box->x, 30);
        EXPECT_LE(box->x, 41);
        EXPECT_GE(box->width, 15);
        EXPECT_LE(box->width, 20);
        const TemplateItem* trackbar = find(row.trackbar);
        ASSERT_NE(trackbar, nullptr);
        EXPECT_EQ(trackbar->className, "msctls_trackbar32");
        EXPECT_TRUE(trackbar->style & TBS_AUTOTICKS);
        EXPECT_EQ(trackbar->y, row.y);
        EXPECT_TRUE(trackbar->x == 55 || trackbar->x == 56);
        EXPECT_TRUE(trackbar->width == 127 || trackbar->width == 128);
        const struct {
            int id;
            const char* text;
            int x;
        } buttons[] = {{row.minus, "-", 183}, {row.plus, "+", 197}, {row.reset, row.resetText, 211}};
        for (const auto& b : buttons) {
            const TemplateItem* button = find(b.id);
            ASSERT_NE(button, nullptr) << b.id;
            EXPECT_EQ(button->className, "button");
            EXPECT_EQ(button->text, b.text);
            EXPECT_TRUE(button->x == b.x || button->x == b.x + 1) << b.id;
            EXPECT_TRUE(button->width == 11 || button->width == 12);
            EXPECT_EQ(button->height, 11);
        }
    }
    const struct {
        int id;
        const char* text;
        int x, w;
        bool isDefault;
    } bottom[] = {{3, "Show preview", 7, 62, true}, {1, "OK", 74, 48, true}, {2, "Cancel", 127, 47, false}, {9, "Help", 179, 47, false}};
    for (const auto& b : bottom) {
        const TemplateItem* button = find(b.id);
        ASSERT_NE(button, nullptr) << b.text;
        EXPECT_EQ(button->text, b.text);
        EXPECT_EQ(std::vector<int>({button->x, button->y, button->width, button->height}), std::vector<int>({b.x, 199, b.w, 14}));
        EXPECT_EQ((button->style & 0xF) == BS_DEFPUSHBUTTON, b.isDefault) << b.text;
    }
}

TEST_F(TonvistaRealDialog, LiveControlsMatchTheTemplateAndShowTheSettings) {
    // The script sets bright 150, white -7 and blue 50. Blue's trackbar 1008 should sit at 50 + 50
    // = 100, and white's 1012 at -7 + 50 = 43.
    instance.Configure("Config(150, 20, 50, -7, 0, 0, 0, 50)");
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    // The callback runs inside the live dialog, and clicking Cancel ends it, so Open returns 1.
    const int result = Open([&](HWND dialog) {
        for (const std::string& difference : LiveDifferences(dialog, t)) ADD_FAILURE() << difference;
        EXPECT_EQ(GetParent(dialog), ParentHandle()) << "owned by the host's window";
        for (const Row& row : kRows) {
            EXPECT_EQ(TrackbarMinimum(dialog, row.trackbar), 0);
            EXPECT_EQ(TrackbarMaximum(dialog, row.trackbar), 100);
        }
        EXPECT_EQ(ControlText(dialog, 1029), "150");
        EXPECT_EQ(TrackbarPosition(dialog, 1030), 100);
        EXPECT_EQ(ControlText(dialog, 1016), "-7");
        EXPECT_EQ(TrackbarPosition(dialog, 1012), 43);
        EXPECT_EQ(TrackbarPosition(dialog, 1008), 100);
        const auto& calls = instance.preview().calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "AttachPreviewButton");
        EXPECT_EQ(calls[0].window, GetDlgItem(dialog, 3));
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
}

// Cancel runs first and OK second, each starting from the same script.
TEST_F(TonvistaRealDialog, EditsReachTheRecordAndCancelRestoresThem) {
    for (const int ending : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(ending == IDOK ? "OK" : "Cancel");
        instance.Configure("Config(20, 20, 50, 0, 0, 0, 0, 0)");
        instance.preview().calls.clear();
        HWND shown = nullptr;
        // Red goes to -30, then plus and reset bring it to 0. Bright rises to 21 and dark falls to
        // 19, while maxGain drops to 49 and its reset puts it back to 50. Every step but the
        // repeated drag refreshes the preview, which gives the seven RefreshPreview calls expected
        // below.
        const int result = Open([&](HWND dialog) {
            shown = dialog;
            Drag(dialog, 1006, 20);  // red
            EXPECT_EQ(settings().red, -30);
            EXPECT_EQ(ControlText(dialog, 1013), "-30");
            Drag(dialog, 1006, 20);  // no change: no redraw
            Click(dialog, 1031);     // bright +
            Click(dialog, 1042);     // dark -
            Click(dialog, 1036);     // maxGain -
            Click(dialog, 1033);     // maxGain N
            EXPECT_EQ(settings().bright, 21);
            EXPECT_EQ(ControlText(dialog, 1029), "21");
            EXPECT_EQ(TrackbarPosition(dialog, 1030), 21);
            EXPECT_EQ(settings().dark, 19);
            EXPECT_EQ(settings().maxGain, 50);
            Click(dialog, 1017);     // red +
            Click(dialog, 1003);     // red 0
            EXPECT_EQ(settings().red, 0);
            EXPECT_EQ(TrackbarPosition(dialog, 1006), 50);
            Click(dialog, 3);        // Show preview
            Click(dialog, ending);
        });
        std::vector<std::string> names;
        for (const auto& call : instance.preview().calls) names.push_back(call.name);
        const std::vector<std::string> expected = {"AttachPreviewButton", "RefreshPreview", "RefreshPreview", "RefreshPreview",
                                                   "RefreshPreview",      "RefreshPreview", "RefreshPreview", "RefreshPreview",
                                                   "TogglePreview"};
        EXPECT_EQ(names, expected);
        // The final toggle carries the dialog window recorded inside the callback.
        EXPECT_EQ(instance.preview().calls.back().window, shown);
        if (ending == IDOK) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(instance.SaveScript(), "Config(21, 19, 50, 0, 0, 0, 0, 0)");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(instance.SaveScript(), "Config(20, 20, 50, 0, 0, 0, 0, 0)");
            // Cancel also puts the preview pointer back to the null value it had before the dialog
            // set it.
            EXPECT_EQ(settings().dialogPreview, nullptr) << "restored too";
        }
    }
}

// What the Help button starts, observed in place of the system's functions.
std::vector<std::string> g_debugLines, g_commands;
UINT g_show;
void WINAPI RecordDebugLine(LPCSTR text) { g_debugLines.push_back(text); }
// WinExec reports success with any value above 31, so returning 33 lets the plugin treat the start
// as done.
UINT WINAPI RecordCommand(LPCSTR command, UINT show) {
    g_commands.push_back(command);
    g_show = show;
    return 33;
}

// Three kernel32 imports of the module are replaced, so the Help button's debug output, started
// command and program path are recorded or supplied here rather than reaching the system.
TEST_F(TonvistaRealDialog, HelpStartsNotepadOnTheTextBesideTheHost) {
    const ImportReplacement debugOutput(module, "kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(&RecordDebugLine));
    const ImportReplacement start(module, "kernel32.dll", "WinExec", reinterpret_cast<void*>(&RecordCommand));
    const ImportReplacement programPath(module, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(&FakeModuleFileName));
    ASSERT_TRUE(debugOutput.replaced() && start.replaced() && programPath.replaced());
    const std::string shallow = "C:\\Video Host\\";
    // The folder is 3 + 224 + 1 = 228 characters, which makes the Notepad command 256 long, one
    // over the 255 the in-memory test allows.
    const std::string deep = "C:\\" + std::string(224, 'd') + "\\";  // 228 characters: one too many
    for (const std::string& folder : {shallow, deep}) {
        g_debugLines.clear();
        g_commands.clear();
        ProgramPathForTests() = folder + "host.exe";
        EXPECT_EQ(Open([&](HWND dialog) {
                      Click(dialog, 9);
                      Click(dialog, 2);
                  }),
                  1);
        if (folder == shallow) {
            EXPECT_EQ(g_debugLines, std::vector<std::string>({"C:\\Video Host\\plugins\\Tonvista.txt", "\n"}));
            EXPECT_EQ(g_commands, std::vector<std::string>({"Notepad C:\\Video Host\\plugins\\Tonvista.txt"}));
            EXPECT_EQ(g_show, static_cast<UINT>(SW_SHOW));
        } else {
            EXPECT_TRUE(g_commands.empty());
            // Nothing is started for the deep folder, and a single debug line reports it.
            ASSERT_EQ(g_debugLines.size(), 1u);
        }
    }
}

}  // namespace

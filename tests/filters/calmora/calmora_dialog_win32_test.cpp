// The real Calmora dialog in the built Calmora.vdf, opened through Configure with a
// real parent window and driven with the messages real controls send.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "filters/calmora/settings.h"
#include "dialog_support/dialog_driver.h"
#include "support/plugin_paths.h"

namespace {

using namespace dialogtest;

// Opens the real Calmora dialog from the built plug-in through RealDialogTest, which loads the
// module and runs Configure under a real parent window. The first test reads dialog template 101
// from the module and checks it control by control. The second compares the live controls with
// that template, drives them with Drag and Click, then checks the recorded preview calls and the
// saved script. The third checks what Cancel returns and leaves in the record.
class CalmoraRealDialog : public RealDialogTest {
protected:
    CalmoraRealDialog() : RealDialogTest(PluginPath("Calmora"), 64, 48) {}
    // Reads the instance record as CalmoraSettings, so the tests see what the dialog wrote into
    // it.
    calmora::CalmoraSettings& settings() { return instance.settings<calmora::CalmoraSettings>(); }
};

TEST_F(CalmoraRealDialog, TemplateIsTheTableControlForControl) {
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    EXPECT_EQ(t.language, MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    EXPECT_EQ(t.caption, "Options");
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_EQ(std::vector<int>({t.width, t.height}), std::vector<int>({186, 185}));
    // Only these three style bits are required; the rest of the dialog style is not checked.
    EXPECT_EQ(t.style & (DS_MODALFRAME | WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(DS_MODALFRAME | WS_CAPTION | WS_SYSMENU));
    const DWORD ticksOnTop = TBS_AUTOTICKS | TBS_TOP;
    const struct {
        int id;
        const char* className;
        const char* text;
        DWORD kind;  // the style bits that make the kind
        // The test compares style & kindMask with kind. 0x1F is the static-control type field and
        // 0xF the button type field. The trackbar's mask holds just the two bits it must have.
        DWORD kindMask;
        int x, y, w, h;
    } expected[] = {
        {1004, "msctls_trackbar32", "", ticksOnTop, ticksOnTop, 59, 24, 114, 19},
        {-1, "static", "Diameter", SS_LEFT, 0x1F, 18, 30, 34, 9},
        {-1, "static", "3\xD1\x85" "3", SS_CENTER, 0x1F, 61, 16, 14, 8},
        {-1, "static", "5\xD1\x85" "5", SS_CENTER, 0x1F, 109, 16, 14, 8},
        {-1, "static", "7\xD1\x85" "7", SS_CENTER, 0x1F, 157, 16, 14, 8},
        {1002, "msctls_trackbar32", "", ticksOnTop, ticksOnTop, 59, 59, 114, 19},
        {-1, "static", "Level", SS_LEFT, 0x1F, 18, 65, 34, 9},
        {-1, "static", "Min", SS_CENTER, 0x1F, 57, 49, 20, 9},
        {-1, "static", "Norm", SS_CENTER, 0x1F, 106, 49, 20, 9},
        {-1, "static", "Max", SS_CENTER, 0x1F, 154, 49, 20, 9},
        {-1, "button", "", BS_GROUPBOX, 0xF, 7, 3, 172, 84},
        {1006, "button", "    Show noise", BS_AUTOCHECKBOX, 0xF, 17, 99, 78, 14},
        {-1, "button", "", BS_GROUPBOX, 0xF, 7, 90, 172, 29},
        {1007, "button", "  Turbo   ( independent processing RGB )", BS_AUTOCHECKBOX, 0xF, 17, 131, 153, 14},
        {-1, "button", "", BS_GROUPBOX, 0xF, 7, 121, 172, 29},
        {1005, "button", "Show preview", BS_PUSHBUTTON, 0xF, 7, 159, 53, 16},
        {1, "button", "OK", BS_DEFPUSHBUTTON, 0xF, 89, 159, 41, 16},
        {2, "button", "Cancel", BS_PUSHBUTTON, 0xF, 138, 159, 41, 16},
    };
    // Items are compared by index, so the template must list its controls in exactly this order.
    ASSERT_EQ(t.items.size(), std::size(expected));
    for (size_t i = 0; i < t.items.size(); ++i) {
        const TemplateItem& item = t.items[i];
        const auto& e = expected[i];
        SCOPED_TRACE(std::string("item ") + std::to_string(i) + " " + e.text);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.className, e.className);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.style & e.kindMask, e.kind);
        EXPECT_EQ(std::vector<int>({item.x, item.y, item.width, item.height}), std::vector<int>({e.x, e.y, e.w, e.h}));
    }
}

TEST_F(CalmoraRealDialog, LiveDialogShowsTheSettingsAndEditsReachTheWorkingParameters) {
    // Level 1, diameter 0, turbo 0 before opening, so the dialog must show positions 1 and 0 and
    // an unticked noise box.
    instance.Configure("Config(1, 0, 0)");
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    HWND shown = nullptr, previewButton = nullptr;
    const int result = Open([&](HWND dialog) {
        shown = dialog;
        previewButton = GetDlgItem(dialog, 1005);
        for (const std::string& difference : LiveDifferences(dialog, t)) ADD_FAILURE() << difference;
        // As on the Russian Windows the host's users run (ctest gives wine a Russian locale):
        // the window marks read "3х3", "5х5", "7х7", with the Cyrillic letter of code page 1251.
        EXPECT_EQ(GetACP(), 1251u) << "wine without a Russian locale (scripts/setup.sh makes ru_RU.UTF-8)";
        std::vector<std::string> marks;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char text[16] = {};
            GetWindowTextA(child, text, sizeof text);
            // A window mark is three characters whose first and last are the same digit from 3 to
            // 7. This rules out Min, Norm, Max and the other labels.
            if (std::string(text).size() == 3 && text[0] >= '3' && text[0] <= '7' && text[0] == text[2])
                marks.push_back(text);
        }
        // GetWindowTextA returns code-page text, so the middle byte is the code page 1251 letter,
        // while the template above holds its UTF-8 form.
        EXPECT_EQ(marks, (std::vector<std::string>{"3\xF5" "3", "5\xF5" "5", "7\xF5" "7"}));
        EXPECT_EQ(GetParent(dialog), ParentHandle());
        EXPECT_EQ(TrackbarMaximum(dialog, 1002), 4);
        EXPECT_EQ(TrackbarPosition(dialog, 1002), 1);
        EXPECT_EQ(TrackbarMaximum(dialog, 1004), 2);
        EXPECT_EQ(TrackbarPosition(dialog, 1004), 0);
        EXPECT_FALSE(IsTicked(dialog, 1006));
        Drag(dialog, 1002, 4);
        EXPECT_EQ(settings().level, 4);
        EXPECT_EQ(calmora::WorkingParameters(settings()).threshold, 128);
        EXPECT_EQ(calmora::WorkingParameters(settings()).weightShift, 7);
        Drag(dialog, 1004, 2);
        EXPECT_EQ(calmora::WorkingParameters(settings()).radius, 3);
        Click(dialog, 1006);
        EXPECT_TRUE(calmora::WorkingParameters(settings()).showNoise);
        Click(dialog, 1007);
        EXPECT_TRUE(calmora::WorkingParameters(settings()).perChannel);
        Click(dialog, 1005);
        Click(dialog, 1005);
        Click(dialog, 1);
    });
    EXPECT_EQ(result, 0);
    // The attach comes from opening. Four refreshes follow from the two drags and the two check
    // boxes. Each preview click then adds a toggle and a refresh.
    EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"AttachPreviewButton", "RefreshPreview", "RefreshPreview", "RefreshPreview",
                                                      "RefreshPreview", "TogglePreview", "RefreshPreview", "TogglePreview",
                                                      "RefreshPreview"}));
    EXPECT_EQ(instance.preview().calls[0].window, previewButton);
    // Call 5 is the first TogglePreview, which receives the dialog window; call 0, the attach,
    // received the preview button.
    EXPECT_EQ(instance.preview().calls[5].window, shown);
    EXPECT_EQ(settings().showNoise, 1) << "kept in the record";
    EXPECT_EQ(instance.SaveScript(), "Config(4, 2, 1)") << "the save line never carries the noise view";
}

TEST_F(CalmoraRealDialog, CancelReturnsOneAndLeavesTheEditsToTheHost) {
    const int result = Open([&](HWND dialog) {
        Drag(dialog, 1002, 0);
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
    // Cancel does not restore the level: the dragged 0 stays in the record.
    EXPECT_EQ(settings().level, 0);
}

}  // namespace

// The real Tetrafold dialog in the built Zudevararirer.vdf, opened through Configure with
// a real parent window and driven with the messages real controls send.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <vector>

#include "dialog_support/dialog_driver.h"
#include "support/plugin_paths.h"
#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/plugin_library.h"

namespace {

using namespace dialogtest;
using tetrafold::TetrafoldSettings;

// 720 wide for the right-end case; a low frame keeps the map checks quick under emulation.
constexpr int kWidth = 720, kHeight = 48;

// Each test loads the built plugin library and an instance on a 720 x 48 frame. TearDown ends that
// instance.
class TetrafoldRealDialog : public RealDialogTest {
protected:
    TetrafoldRealDialog() : RealDialogTest(PluginPath("Zudevararirer"), kWidth, kHeight) {}
    void TearDown() override { instance.End(); }
    // The plugin's own settings, so the tests can read corners and write marks into its maps
    // directly.
    TetrafoldSettings& settings() { return instance.settings<TetrafoldSettings>(); }
    // True when the maps exist for the dialog's frame and hold what the current settings give.
    bool MapsMatchSettings() {
        // These maps are compared against maps computed from the current corners, transform and
        // cropping flag.
        const TetrafoldSettings& s = settings();
        if (!tetrafold::MapsBuiltFor(s, s.frameWidth, s.frameHeight)) return false;
        const size_t count = static_cast<size_t>(s.frameWidth) * s.frameHeight;
        std::vector<int32_t> x(count), y(count);
        // ComputeMaps takes the corners in A, B, C, D order, while the dialog and the saved script
        // list them in a different order.
        tetrafold::ComputeMaps({s.xA1, s.yA1, s.xB1, s.yB1, s.xC1, s.yC1, s.xD1, s.yD1},
                               {s.xA2, s.yA2, s.xB2, s.yB2, s.xC2, s.yC2, s.xD2, s.yD2}, s.transform,
                               s.forceCropping != 0, s.frameWidth, s.frameHeight, x.data(), y.data());
        // Each map entry is an int32_t, so count * 4 bytes covers a whole map.
        return std::memcmp(x.data(), s.mapX, count * 4) == 0 && std::memcmp(y.data(), s.mapY, count * 4) == 0;
    }
    // The colour of the brush the dialog paints the swatch with.
    static COLORREF SwatchBrushColour(HWND dialog) {
        // This sends WM_CTLCOLORSTATIC for the swatch, as the system does before painting it, and
        // reads the colour of the brush that comes back.
        HWND swatch = GetDlgItem(dialog, 1029);
        HDC dc = GetDC(swatch);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(swatch)));
        ReleaseDC(swatch, dc);
        LOGBRUSH description{};
        // CLR_INVALID is returned when there is no brush, or when GetObjectA does not fill a whole
        // LOGBRUSH.
        if (brush == nullptr || GetObjectA(brush, sizeof description, &description) != sizeof description) return CLR_INVALID;
        return description.lbColor;
    }
    // The colour on screen in the middle of the swatch.
    static COLORREF SwatchPixel(HWND dialog) {
        // The pixel at the centre of the swatch shows what was actually painted, not just which
        // brush was handed out.
        HWND swatch = GetDlgItem(dialog, 1029);
        RECT r;
        GetClientRect(swatch, &r);
        HDC dc = GetDC(swatch);
        const COLORREF colour = GetPixel(dc, r.right / 2, r.bottom / 2);
        ReleaseDC(swatch, dc);
        return colour;
    }
};

// The dialog's controls in template (tab) order.
struct Expected {
    // -1 marks labels and group boxes. All positions and sizes are in dialog units.
    int id;
    const char* className;
    const char* text;
    int x, y, w, h;
    DWORD style;  // bits that must be set
};
// In commctrl.h TBS_HORZ, TBS_BOTTOM and TBS_RIGHT are 0, so the required-bits check cannot see
// them. The trackbar check in the loop compares the pointing bits exactly.
constexpr DWORD kTop = TBS_HORZ | TBS_BOTTOM | TBS_NOTICKS | WS_TABSTOP, kBottom = TBS_HORZ | TBS_TOP | TBS_NOTICKS | WS_TABSTOP;
constexpr DWORD kLeft = TBS_VERT | TBS_RIGHT | TBS_NOTICKS | WS_TABSTOP, kRight = TBS_VERT | TBS_LEFT | TBS_NOTICKS | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | ES_CENTER | ES_NUMBER | WS_TABSTOP, kLabel = SS_LEFT;
// Items are compared by index, so this table must keep the template's order. That is why xD1's
// trackbar 1003 comes before xB1's 1002.
const Expected kLayout[] = {
    {1, "button", "OK", 343, 14, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, "button", "Cancel", 343, 37, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {9, "button", "Help", 343, 60, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {10, "button", "Preview", 343, 83, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {1001, "msctls_trackbar32", "", 9, 14, 80, 11, kTop},
    {1003, "msctls_trackbar32", "", 10, 156, 79, 11, kBottom},
    {1002, "msctls_trackbar32", "", 86, 14, 79, 11, kTop},
    {1004, "msctls_trackbar32", "", 86, 156, 79, 11, kBottom},
    {-1, "static", "xA1", 44, 39, 13, 8, kLabel},
    {-1, "static", "xB1", 118, 40, 13, 8, kLabel},
    {-1, "static", "xD1", 43, 133, 14, 8, kLabel},
    {-1, "static", "xC1", 118, 134, 13, 8, kLabel},
    {2001, "edit", "", 40, 25, 19, 12, kEdit},
    {2002, "edit", "", 114, 26, 19, 12, kEdit},
    {2003, "edit", "", 39, 142, 20, 12, kEdit},
    {2004, "edit", "", 114, 142, 20, 12, kEdit},
    {1005, "msctls_trackbar32", "", 12, 24, 12, 67, kLeft},
    {2005, "edit", "", 25, 53, 20, 12, kEdit},
    {-1, "static", "yA1", 47, 55, 13, 8, kLabel},
    {1006, "msctls_trackbar32", "", 150, 25, 14, 67, kRight},
    {-1, "static", "yB1", 112, 56, 13, 8, kLabel},
    {2006, "edit", "", 128, 54, 19, 12, kEdit},
    {1007, "msctls_trackbar32", "", 12, 89, 12, 66, kLeft},
    {-1, "static", "yD1", 47, 116, 14, 8, kLabel},
    {2007, "edit", "", 25, 114, 19, 12, kEdit},
    {1008, "msctls_trackbar32", "", 150, 90, 13, 66, kRight},
    {-1, "static", "yC1", 112, 115, 13, 8, kLabel},
    {2008, "edit", "", 127, 113, 20, 12, kEdit},
    {-1, "button", "Input", 8, 6, 161, 168, BS_GROUPBOX | BS_CENTER},
    {-1, "button", "Output", 173, 6, 164, 168, BS_GROUPBOX | BS_CENTER},
    {1009, "msctls_trackbar32", "", 175, 14, 80, 11, kTop},
    {1010, "msctls_trackbar32", "", 175, 157, 80, 11, kBottom},
    {1011, "msctls_trackbar32", "", 252, 14, 80, 11, kTop},
    {1012, "msctls_trackbar32", "", 252, 157, 80, 11, kBottom},
    {-1, "static", "xA2", 209, 39, 13, 8, kLabel},
    {-1, "static", "xB2", 282, 40, 13, 8, kLabel},
    {-1, "static", "xD2", 207, 136, 14, 8, kLabel},
    {-1, "static", "xC2", 284, 136, 13, 8, kLabel},
    {2009, "edit", "", 206, 25, 19, 12, kEdit},
    {2010, "edit", "", 278, 25, 20, 12, kEdit},
    {2011, "edit", "", 204, 144, 20, 12, kEdit},
    {2012, "edit", "", 280, 144, 20, 12, kEdit},
    {1013, "msctls_trackbar32", "", 177, 24, 12, 67, kLeft},
    {2013, "edit", "", 190, 55, 20, 12, kEdit},
    {-1, "static", "yA2", 213, 57, 13, 8, kLabel},
    {-1, "static", "yB2", 279, 57, 13, 8, kLabel},
    {2014, "edit", "", 295, 55, 20, 12, kEdit},
    {1014, "msctls_trackbar32", "", 177, 89, 12, 66, kLeft},
    {-1, "static", "yD2", 213, 115, 14, 8, kLabel},
    {2015, "edit", "", 190, 113, 20, 12, kEdit},
    {1015, "msctls_trackbar32", "", 318, 90, 13, 66, kRight},
    {-1, "static", "yC2", 279, 115, 13, 8, kLabel},
    {2016, "edit", "", 295, 113, 20, 12, kEdit},
    {1016, "msctls_trackbar32", "", 318, 25, 14, 67, kRight},
    {102, "static", "#102", 358, 126, 20, 20, SS_ICON},
    {1028, "button", "Show Input Selection", 8, 179, 83, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {1030, "button", "Fill Color", 315, 185, 35, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {1029, "static", "", 355, 185, 24, 14, SS_SUNKEN},
    {1031, "combobox", "", 184, 177, 105, 49, CBS_DROPDOWNLIST | WS_TABSTOP},
    {-1, "static", "Interpolation Mode", 118, 180, 62, 10, SS_RIGHT},
    {1032, "combobox", "", 184, 193, 105, 49, CBS_DROPDOWNLIST | WS_TABSTOP},
    {-1, "static", "Transform Mode", 118, 196, 62, 10, SS_RIGHT},
    {1033, "button", "Force Output Cropping", 8, 195, 87, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
};

TEST_F(TetrafoldRealDialog, TemplateAndIconFollowTheLayout) {
    // Dialog resource 101 is read straight from the module's resources.
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    EXPECT_EQ(t.caption, "Filter: Tetrafold");
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontSize, 8);
    EXPECT_EQ(std::vector<int>({t.width, t.height}), std::vector<int>({405, 214}));
    EXPECT_EQ(t.language, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    EXPECT_EQ(t.style & (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU),
              static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    // The counts must match before the loop pairs items by index.
    ASSERT_EQ(t.items.size(), std::size(kLayout));
    for (size_t i = 0; i < t.items.size(); ++i) {
        const TemplateItem& item = t.items[i];
        const Expected& e = kLayout[i];
        SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(e.id) + " " + e.text);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.className, e.className);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(std::vector<int>({item.x, item.y, item.width, item.height}), std::vector<int>({e.x, e.y, e.w, e.h}));
        EXPECT_EQ(item.style & e.style, e.style);
        const std::string kind = e.className;
        if (kind == "button" || kind == "static") {
            // SS_LEFT and BS_PUSHBUTTON are 0, so only an exact compare of the low bits tells a
            // push button from a default one, or a left label from an icon.
            EXPECT_EQ(item.style & 0xF, e.style & 0xF) << "the kind of button or static";
        }
        if (kind == "msctls_trackbar32") {
            // Top and left trackbars have the pointing bit clear (thumb down, right): compared exactly.
            EXPECT_EQ(item.style & (TBS_VERT | TBS_TOP | TBS_BOTH | TBS_NOTICKS), e.style & (TBS_VERT | TBS_TOP | TBS_NOTICKS));
        }
    }

    // Icon 102: one group of three images, 16, 32 and 48 pixels.
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(102), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    ASSERT_NE(group, nullptr);
    // A group icon directory has a 6-byte header with the image count at offset 4, followed by
    // 14-byte entries whose resource id sits at offset 12.
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    WORD count;
    std::memcpy(&count, directory + 4, 2);
    ASSERT_EQ(count, 3);
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;  // width, height, colours, 0, planes, bits, bytes, id
        // Each image is square, so its width is enough to record the size.
        EXPECT_EQ(entry[0], entry[1]);
        sizes.push_back(entry[0]);
        WORD id;
        std::memcpy(&id, entry + 12, 2);
        EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_ICON)), nullptr) << id;
    }
    EXPECT_EQ(sizes, std::vector<int>({16, 32, 48}));
    // The group also loads as a 48-pixel icon through the normal API.
    EXPECT_NE(LoadImageA(module, MAKEINTRESOURCEA(102), IMAGE_ICON, 48, 48, 0), nullptr);
}

TEST_F(TetrafoldRealDialog, LiveDialogShowsTheSettingsAndCancelEndsIt) {
    // Traced against the checks below, the arguments are interpolation, transform, cropping, fill
    // and the corners. In the save order the corners give xA1 5, xB1 100, xB2 500, xD2 0, yB2 3
    // and yD2 40.
    instance.Configure("Config(0,2,1,0x336699,\"0 719 5 100 47 47 0 0 0 719 0 500 40 47 0 3\")");
    const DialogTemplate t = ReadDialogTemplate(module, 101);
    const int result = Open([&](HWND dialog) {
        // Every way the live dialog differs from its template is reported as a failure.
        for (const std::string& difference : LiveDifferences(dialog, t)) ADD_FAILURE() << difference;
        EXPECT_EQ(GetParent(dialog), ParentHandle()) << "owned by the host's window";
        // y maxima are 47 because the frame is 48 rows high.
        const struct {
            int trackbar, edit, value, maximum;
        } shown[] = {{1001, 2001, 5, 719}, {1002, 2002, 100, 719}, {1011, 2010, 500, 719},
                     {1010, 2011, 0, 719}, {1016, 2014, 3, 47},     {1014, 2015, 40, 47}};
        for (const auto& s : shown) {
            EXPECT_EQ(TrackbarMinimum(dialog, s.trackbar), 0);
            EXPECT_EQ(TrackbarMaximum(dialog, s.trackbar), s.maximum) << s.trackbar;
            EXPECT_EQ(TrackbarPosition(dialog, s.trackbar), s.value) << s.trackbar;
            EXPECT_EQ(ControlText(dialog, s.edit), std::to_string(s.value)) << s.edit;
        }
        EXPECT_EQ(ListEntries(dialog, 1031), std::vector<std::string>({"Nearest Neighbor", "Bilinear 2x2"}));
        EXPECT_EQ(ListEntries(dialog, 1032),
                  std::vector<std::string>({"Biquadratic Mapping", "Projective Mapping", "Strange"}));
        EXPECT_EQ(ListSelection(dialog, 1031), 0);
        EXPECT_EQ(ListSelection(dialog, 1032), 2);
        EXPECT_FALSE(IsTicked(dialog, 1028));
        EXPECT_TRUE(IsTicked(dialog, 1033));
        // The script's 0x336699 is read as red 0x33, green 0x66, blue 0x99.
        EXPECT_EQ(SwatchBrushColour(dialog), RGB(0x33, 0x66, 0x99));
        EXPECT_EQ(SwatchPixel(dialog), RGB(0x33, 0x66, 0x99));
        // Writing the boxes at initialisation sends their change notices: they change nothing.
        const auto& calls = instance.preview().calls;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "AttachPreviewButton");
        EXPECT_EQ(calls[0].window, GetDlgItem(dialog, 10));
        // Opening builds no maps.
        EXPECT_EQ(settings().mapX, nullptr);
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
    // Cancel returns 1, and the swatch brush is released once the dialog ends.
    EXPECT_EQ(settings().swatchBrush, nullptr);
}

TEST_F(TetrafoldRealDialog, NewSourceSizesResetTheirCornersOnly) {
    const std::string corners = "\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\"";
    instance.Configure("Config(1,1,1,0," + corners + ")");
    // Only the width changes here, so only the x corners are reset.
    instance.Prepare(640, kHeight);
    // In save order the x corners become 0 639 0 639, the y corners keep 5 6 7 8 and 13 14 15 16,
    // and fill 0 is written as 0x000000.
    EXPECT_EQ(Open([](HWND dialog) { Click(dialog, 1); }), 0);
    // Save order: xD1 xC1 xA1 xB1 yD1 yC1 yA1 yB1, then the same for the output.
    EXPECT_EQ(instance.SaveScript(), "Config(1,1,1,0x000000,\"0 639 0 639 5 6 7 8 0 639 0 639 13 14 15 16\")");
    // The height changes as well, so the y corners reset and y trackbars run only to 29.
    instance.Prepare(640, 30);
    EXPECT_EQ(Open([](HWND dialog) {
                  EXPECT_EQ(TrackbarMaximum(dialog, 1005), 29);
                  Click(dialog, 1);
              }),
              0);
    EXPECT_EQ(instance.SaveScript(), "Config(1,1,1,0x000000,\"0 639 0 639 29 29 0 0 0 639 0 639 29 29 0 0\")");
}

TEST_F(TetrafoldRealDialog, CornerChangesRebuildTheMapsAndTheInterpolationDoesNot) {
    // xB1 starts at 100, so typing 719 is a real change.
    instance.Configure("Config(1,1,1,0,\"0 719 0 100 47 47 0 0 0 719 0 719 47 47 0 0\")");
    const int result = Open([&](HWND dialog) {
        instance.preview().calls.clear();
        TypeText(dialog, 2002, "719");  // the right end of a 720-pixel-wide frame
        EXPECT_EQ(TrackbarPosition(dialog, 1002), 719);
        EXPECT_EQ(settings().xB1, 719);
        // After one typed corner the plugin's maps equal freshly computed ones.
        EXPECT_TRUE(MapsMatchSettings());
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RefreshPreview"}));

        settings().mapX[0] = 0x5A5A5A5A;  // a mark that only a rebuild removes
        // 720 is past the last column: the field and the trackbar keep 719, the box keeps the
        // text, the mark survives and no preview call is added.
        TypeText(dialog, 2002, "720");
        EXPECT_EQ(settings().xB1, 719);
        EXPECT_EQ(TrackbarPosition(dialog, 1002), 719);
        EXPECT_EQ(ControlText(dialog, 2002), "720");
        EXPECT_EQ(settings().mapX[0], 0x5A5A5A5A);
        EXPECT_EQ(instance.preview().calls.size(), 1u);

        // Empty text has no digits and stores 0.
        TypeText(dialog, 2002, "");
        EXPECT_EQ(settings().xB1, 0);
        EXPECT_EQ(TrackbarPosition(dialog, 1002), 0);
        EXPECT_TRUE(MapsMatchSettings());

        instance.preview().calls.clear();
        Drag(dialog, 1011, 300);
        EXPECT_EQ(ControlText(dialog, 2010), "300");
        EXPECT_EQ(settings().xB2, 300);
        // Dragging xB2's trackbar leaves xD2, whose box is 2010's neighbour 2011, at 0.
        EXPECT_EQ(settings().xD2, 0);
        EXPECT_TRUE(MapsMatchSettings());
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RefreshPreview"}));

        Drag(dialog, 1016, 20);  // yB2: vertical, right edge
        EXPECT_EQ(ControlText(dialog, 2014), "20");
        EXPECT_EQ(settings().yB2, 20);
        EXPECT_TRUE(MapsMatchSettings());

        // The mark is set again so the interpolation change below can be seen not to rebuild.
        instance.preview().calls.clear();
        settings().mapX[0] = 0x5A5A5A5A;
        ChooseEntry(dialog, 1031, 0);
        EXPECT_EQ(settings().interpolation, 0);
        EXPECT_EQ(settings().mapX[0], 0x5A5A5A5A) << "the maps do not depend on the interpolation";
        // Transform 0 rebuilds, and the maps again match the settings.
        ChooseEntry(dialog, 1032, 0);
        EXPECT_EQ(settings().transform, 0);
        EXPECT_TRUE(MapsMatchSettings());
        // Unticking cropping also rebuilds.
        Click(dialog, 1033);
        EXPECT_EQ(settings().forceCropping, 0);
        EXPECT_TRUE(MapsMatchSettings());
        Click(dialog, 1028);
        EXPECT_EQ(settings().showSelection, 1);
        Click(dialog, 10);
        // Four refreshes, one each for interpolation, transform, cropping and selection, then the
        // toggle.
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RefreshPreview", "RefreshPreview", "RefreshPreview",
                                                     "RefreshPreview", "TogglePreview"}));
        EXPECT_EQ(instance.preview().calls.back().window, dialog);
        Click(dialog, 1);
    });
    EXPECT_EQ(result, 0);
    // showSelection is not saved. Interpolation, transform and cropping are now 0, xB1 is 0, xB2
    // is 300 and yB2 is 20.
    EXPECT_EQ(instance.SaveScript(), "Config(0,0,0,0x000000,\"0 719 0 0 47 47 0 0 0 719 0 300 47 47 0 20\")");
}

TEST_F(TetrafoldRealDialog, TheSystemColourChooserConfirmsOrCancels) {
    instance.Configure("Config(1,1,1,0x102030,\"0 719 0 719 47 47 0 0 0 719 0 719 47 47 0 0\")");
    const COLORREF fill = RGB(0x10, 0x20, 0x30);
    const int result = Open([&](HWND dialog) {
        instance.preview().calls.clear();
        // The colour chooser that Click opens is answered by pressing its Cancel button.
        AnswerNextDialog(dialog, [](HWND chooser) { SendMessageA(GetDlgItem(chooser, IDCANCEL), BM_CLICK, 0, 0); });
        Click(dialog, 1030);
        EXPECT_EQ(settings().fillColour, fill);
        // A cancelled chooser keeps the fill colour and makes no preview call.
        EXPECT_TRUE(instance.preview().calls.empty());
        void* brush = settings().swatchBrush;

        // Confirming the preselected colour still counts as a new colour.
        AnswerNextDialog(dialog, [](HWND chooser) { SendMessageA(GetDlgItem(chooser, IDOK), BM_CLICK, 0, 0); });
        Click(dialog, 1030);
        EXPECT_EQ(settings().fillColour, fill);
        // The same colour confirmed still replaces the brush.
        EXPECT_NE(settings().swatchBrush, brush);
        EXPECT_EQ(GetObjectType(brush), 0u) << "the old brush is deleted";
        // A fill change rebuilds the preview instead of refreshing it, and the swatch now paints
        // the colour.
        EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RebuildPreview"}));
        EXPECT_EQ(SwatchPixel(dialog), fill);
        Click(dialog, 2);
    });
    EXPECT_EQ(result, 1);
    // The brush is released after Cancel.
    EXPECT_EQ(settings().swatchBrush, nullptr);
}

// The colour chooser in place of the system's: records what it is handed, answers as told.
struct ChooserLog {
    // A copy of each CHOOSECOLORA the plugin passed in.
    std::vector<CHOOSECOLORA> calls;
    // The sixteen custom colours as they stood when each run began.
    std::vector<std::vector<COLORREF>> customColoursSeen;
    COLORREF answer = 0;
    bool confirm = false;
} g_chooser;
// This is a plain WINAPI function that can capture nothing, so it answers from the global
// g_chooser.
BOOL WINAPI FakeChooseColour(CHOOSECOLORA* chooser) {
    g_chooser.calls.push_back(*chooser);
    g_chooser.customColoursSeen.emplace_back(chooser->lpCustColors, chooser->lpCustColors + 16);
    chooser->lpCustColors[3] = RGB(1, 2, static_cast<BYTE>(g_chooser.calls.size()));  // the user edits a custom colour
    // Returning FALSE is how ChooseColor reports a cancel, and rgbResult is then left as passed
    // in.
    if (!g_chooser.confirm) return FALSE;
    chooser->rgbResult = g_chooser.answer;
    return TRUE;
}

TEST_F(TetrafoldRealDialog, TheChooserGetsTheColourAndTheModulesCustomColours) {
    // The module's import of ChooseColorA is pointed at the fake for as long as this object lives.
    const ImportReplacement chooser(module, "comdlg32.dll", "ChooseColorA", reinterpret_cast<void*>(&FakeChooseColour));
    ASSERT_TRUE(chooser.replaced());
    // The global log is reset so earlier tests leave nothing in it.
    g_chooser = {};
    instance.Configure("Config(1,1,1,0x0000ff,\"0 719 0 719 47 47 0 0 0 719 0 719 47 47 0 0\")");
    for (int round = 0; round < 2; ++round) {  // two openings of the dialog: the custom colours stay
        Open([&](HWND dialog) {
            instance.preview().calls.clear();
            g_chooser.confirm = true;
            // The blue part carries the round number, so each round's colour differs.
            g_chooser.answer = RGB(0, 0x80, round);
            Click(dialog, 1030);
            EXPECT_EQ(settings().fillColour, RGB(0, 0x80, round));
            EXPECT_EQ(SwatchBrushColour(dialog), RGB(0, 0x80, round));
            EXPECT_EQ(SwatchPixel(dialog), RGB(0, 0x80, round));
            EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RebuildPreview"}));
            g_chooser.confirm = false;
            g_chooser.answer = RGB(9, 9, 9);
            Click(dialog, 1030);
            EXPECT_EQ(settings().fillColour, RGB(0, 0x80, round));
            EXPECT_EQ(PreviewCalls(), std::vector<std::string>({"RebuildPreview"}));
            Click(dialog, 1);
        });
    }
    // Two rounds of one confirmed and one cancelled run give four calls.
    ASSERT_EQ(g_chooser.calls.size(), 4u);
    // Each run is preselected with the fill at that moment: the script's blue, then round 0's
    // answer twice (the cancel kept it), then round 1's answer.
    const COLORREF preselected[4] = {RGB(0, 0, 0xff), RGB(0, 0x80, 0), RGB(0, 0x80, 0), RGB(0, 0x80, 1)};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CHOOSECOLORA& c = g_chooser.calls[i];
        EXPECT_EQ(c.lStructSize, sizeof(CHOOSECOLORA));
        // The chooser opens fully expanded and starts on rgbResult.
        EXPECT_EQ(c.Flags & (CC_FULLOPEN | CC_RGBINIT), static_cast<DWORD>(CC_FULLOPEN | CC_RGBINIT));
        EXPECT_EQ(c.rgbResult, preselected[i]);
        EXPECT_EQ(c.lpCustColors, g_chooser.calls[0].lpCustColors) << "one module-wide array";
        EXPECT_NE(c.hwndOwner, nullptr);
        // Black at load; each run sees the custom colour the previous run left.
        EXPECT_EQ(g_chooser.customColoursSeen[i][3], i == 0 ? 0u : RGB(1, 2, static_cast<BYTE>(i)));
    }
    // The stored colour RGB(0, 0x80, 1) is saved as red, green, blue: 0x008001.
    EXPECT_EQ(instance.SaveScript(), "Config(1,1,1,0x008001,\"0 719 0 719 47 47 0 0 0 719 0 719 47 47 0 0\")");
}

// What the Help button opens, observed in place of the system's functions.
std::vector<std::string> g_debugLines, g_opened, g_verbs;
std::vector<HWND> g_owners;
std::vector<INT> g_shows;
std::vector<bool> g_noExtras;
void WINAPI RecordDebugLine(LPCSTR text) { g_debugLines.push_back(text); }
// Each argument is recorded, so the test can check the verb, the file, the owner and the show
// mode, and that no parameters or folder are passed.
HINSTANCE WINAPI RecordOpen(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
    g_owners.push_back(owner);
    g_verbs.push_back(verb ? verb : "(null)");
    g_opened.push_back(file);
    g_noExtras.push_back(parameters == nullptr && folder == nullptr);
    g_shows.push_back(show);
    return reinterpret_cast<HINSTANCE>(2);  // "file not found": not examined
}
TEST_F(TetrafoldRealDialog, HelpOpensTheManualBesideTheHostWithinThePathLimit) {
    const ImportReplacement debugOutput(module, "kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(&RecordDebugLine));
    const ImportReplacement open(module, "shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordOpen));
    // The program path comes from ProgramPathForTests() through this replacement.
    const ImportReplacement programPath(module, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(&FakeModuleFileName));
    ASSERT_TRUE(debugOutput.replaced() && open.replaced() && programPath.replaced());
    const std::string relative = "plugins\\Zudevararirer Manual\\index.html";
    // "C:\" plus length - 4 d's plus a backslash is exactly length characters. 220 plus the
    // 39-character relative part gives 259.
    const auto folderOf = [](size_t length) { return "C:\\" + std::string(length - 4, 'd') + "\\"; };
    // The joined path may take 259 characters (a 260-character buffer), not one more.
    for (const std::string& folder : {std::string("C:\\Video Host\\"), folderOf(220), folderOf(221)}) {
        SCOPED_TRACE(folder.size());
        // All six logs are cleared so each folder's case is checked alone.
        g_debugLines.clear(), g_opened.clear(), g_verbs.clear(), g_owners.clear(), g_shows.clear(), g_noExtras.clear();
        ProgramPathForTests() = folder + "host.exe";
        HWND shown = nullptr;
        // Help does not end the dialog; the later Cancel does, so Open returns 1.
        EXPECT_EQ(Open([&](HWND dialog) {
                      shown = dialog;
                      Click(dialog, 9);
                      Click(dialog, 2);
                  }),
                  1);
        // Only the 220-character folder and the short one fit within 259 characters.
        if (folder.size() <= 220) {
            EXPECT_EQ(g_opened, std::vector<std::string>({folder + relative}));
            EXPECT_EQ(g_verbs, std::vector<std::string>({"open"}));
            EXPECT_EQ(g_owners, std::vector<HWND>({shown}));
            EXPECT_EQ(g_shows, std::vector<INT>({SW_SHOWNORMAL}));
            EXPECT_EQ(g_noExtras, std::vector<bool>({true}));
            EXPECT_TRUE(g_debugLines.empty());
        } else {
            EXPECT_TRUE(g_opened.empty());
            // A path too long to build opens nothing and leaves one debug line.
            ASSERT_EQ(g_debugLines.size(), 1u);
            EXPECT_NE(g_debugLines[0].find("help not opened"), std::string::npos);
        }
    }
}

}  // namespace

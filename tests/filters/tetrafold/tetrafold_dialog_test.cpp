// The Tetrafold settings dialog's decisions, on in-memory controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/memory_dialog.h"
#include "filters/tetrafold/tetrafold_dialog.h"
#include "plugin_host/recording_preview.h"

namespace {

using dialog::MemoryDialog;
using tetrafold::TetrafoldSettings;
using Kind = MemoryDialog::Kind;

// The trackbars run 0..719 across and 0..575 down, so a typed 720 or 576 is just past the frame
// and gets refused.
constexpr int kWidth = 720, kHeight = 576;

// The whole frame on both sides, as a new instance on a 720 x 576 source.
TetrafoldSettings Defaults() {
    // A value-initialised struct leaves every corner not set here at 0, so A is at the origin and
    // B, C and D sit at the far column or row. The opening and drag tests compare against these
    // values.
    TetrafoldSettings s{};
    s.frameWidth = kWidth;
    s.frameHeight = kHeight;
    s.xB1 = s.xC1 = s.xB2 = s.xC2 = kWidth - 1;
    s.yD1 = s.yC1 = s.yD2 = s.yC2 = kHeight - 1;
    s.forceCropping = 1;
    s.interpolation = 1;
    s.transform = 1;
    return s;
}

// Each corner field with its trackbar and edit box, as the dialog's layout pairs them.
struct Pairing {
    // A pointer to member lets one loop read or write any of the sixteen corners through
    // settings.*p.field.
    int32_t TetrafoldSettings::*field;
    int trackbar, edit;
    bool isX;
};
// In the output rows the trackbar ids do not follow the box ids: xB2 pairs 1011 with 2010, xD2
// pairs 1010 with 2011, and the output y trackbars run 1016, 1014, 1015 against boxes 2014, 2015,
// 2016. Pairing controls by a fixed id offset would move the wrong trackbar for these rows, and
// EveryEditBoxMovesItsOwnTrackbarAndField goes through each one.
const Pairing kPairings[16] = {
    {&TetrafoldSettings::xA1, 1001, 2001, true},  {&TetrafoldSettings::xB1, 1002, 2002, true},
    {&TetrafoldSettings::xD1, 1003, 2003, true},  {&TetrafoldSettings::xC1, 1004, 2004, true},
    {&TetrafoldSettings::yA1, 1005, 2005, false}, {&TetrafoldSettings::yB1, 1006, 2006, false},
    {&TetrafoldSettings::yD1, 1007, 2007, false}, {&TetrafoldSettings::yC1, 1008, 2008, false},
    {&TetrafoldSettings::xA2, 1009, 2009, true},  {&TetrafoldSettings::xB2, 1011, 2010, true},
    {&TetrafoldSettings::xD2, 1010, 2011, true},  {&TetrafoldSettings::xC2, 1012, 2012, true},
    {&TetrafoldSettings::yA2, 1013, 2013, false}, {&TetrafoldSettings::yB2, 1016, 2014, false},
    {&TetrafoldSettings::yD2, 1014, 2015, false}, {&TetrafoldSettings::yC2, 1015, 2016, false},
};

// The controls must exist before Open, or the procedure's writes would have nowhere to land. x
// trackbars are horizontal and y trackbars vertical, which is the split
// AScrollStoresEveryPositionOfItsDirection depends on.
void AddControls(MemoryDialog& controls) {
    for (int id : {1, 2, 9, 10, 1030}) controls.Add(id, Kind::kPushButton);
    for (int id : {1028, 1033}) controls.Add(id, Kind::kCheckBox);
    for (int id : {1031, 1032}) controls.Add(id, Kind::kList);
    controls.Add(1029, Kind::kStatic);
    for (const Pairing& p : kPairings) {
        controls.Add(p.trackbar, p.isX ? Kind::kTrackbar : Kind::kVerticalTrackbar);
        controls.Add(p.edit, Kind::kEdit);
    }
}

// Counts the map builds and the frame size each was asked for.
struct BuildLog {
    // One (width, height) entry per build, so count() and the size each build was asked for come
    // from the same vector.
    std::vector<std::pair<int, int>> sizes;
    // The lambda captures this, so the log must outlive any dialog holding the builder. It always
    // returns true, so every build counts as a success.
    tetrafold::MapBuilder Builder() {
        return [this](TetrafoldSettings&, int width, int height) {
            sizes.emplace_back(width, height);
            return true;
        };
    }
    int count() const { return static_cast<int>(sizes.size()); }
};

// Members are constructed in declaration order, so settings, system and builds already exist when
// procedure is constructed with references to them and with the logging builder.
class TetrafoldDialogTest : public ::testing::Test {
protected:
    // dialogPreview is set before the controls are opened because opening calls
    // AttachPreviewButton on it. The opening test expects exactly that one call.
    void Open() {
        settings.dialogPreview = &preview;
        AddControls(controls);
        EXPECT_TRUE(controls.Open(procedure));
    }
    // The preview calls and map builds since the last Forget.
    void Forget() {
        preview.calls.clear();
        builds.sizes.clear();
    }
    // Only the call names are kept, so comparisons with kRefresh ignore which window each call
    // carried.
    std::vector<std::string> Calls() const {
        std::vector<std::string> names;
        for (const auto& call : preview.calls) names.push_back(call.name);
        return names;
    }

    TetrafoldSettings settings = Defaults();
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    BuildLog builds;
    MemoryDialog controls;
    // The procedure holds settings and system by reference and keeps a builder that writes into
    // builds.
    tetrafold::TetrafoldDialog procedure{settings, system, builds.Builder()};
};

// The single preview call expected after a stored corner, list or flag change.
const std::vector<std::string> kRefresh = {"RefreshPreview"};

TEST_F(TetrafoldDialogTest, OpeningShowsEveryCornerTheListsTheFlagsAndTheSwatch) {
    settings.xA1 = 3, settings.yB1 = 4, settings.xB2 = 500, settings.yB2 = 77;
    // A negative corner cannot be shown by a trackbar whose minimum is 0.
    settings.xD2 = -1;  // from a script: shown unsigned, left alone
    settings.showSelection = 1, settings.forceCropping = 0;
    settings.interpolation = 0, settings.transform = 2;
    settings.fillColour = 0x00336699;
    Open();
    // Each trackbar spans 0 to the last column or row with ticks every 10. A negative value puts
    // the thumb at 0, while the box shows the value cast to unsigned.
    for (const Pairing& p : kPairings) {
        SCOPED_TRACE(p.edit);
        EXPECT_EQ(controls[p.trackbar].minimum, 0);
        EXPECT_EQ(controls[p.trackbar].maximum, p.isX ? kWidth - 1 : kHeight - 1);
        EXPECT_EQ(controls[p.trackbar].tickFrequency, 10);
        const int32_t value = settings.*p.field;
        EXPECT_EQ(controls[p.trackbar].position, value < 0 ? 0 : value);
        EXPECT_EQ(controls[p.edit].text, std::to_string(static_cast<uint32_t>(value)));
    }
    EXPECT_EQ(controls[2010].text, "500");
    EXPECT_EQ(controls[1011].position, 500);
    // -1 as uint32_t is 2^32 - 1, which gives this text.
    EXPECT_EQ(controls[2011].text, "4294967295");
    // Opening only displays the corners and leaves the field as the script set it.
    EXPECT_EQ(settings.xD2, -1);
    EXPECT_TRUE(controls[1028].checked);
    EXPECT_FALSE(controls[1033].checked);
    EXPECT_EQ(controls[1031].items, std::vector<std::string>({"Nearest Neighbor", "Bilinear 2x2"}));
    EXPECT_EQ(controls[1032].items, std::vector<std::string>({"Biquadratic Mapping", "Projective Mapping", "Strange"}));
    EXPECT_EQ(controls[1031].selection, 0);
    // transform 2 selects the third entry, "Strange", and interpolation 0 selects the first.
    EXPECT_EQ(controls[1032].selection, 2);
    // Opening creates exactly one brush, in the fill colour, for the swatch.
    EXPECT_EQ(system.brushColours, std::vector<uint32_t>({0x00336699u}));
    EXPECT_NE(settings.swatchBrush, nullptr);
    // Only control 1029 gets the swatch brush. Every other id gets null.
    EXPECT_EQ(procedure.OnStaticColour(controls, 1029), settings.swatchBrush);
    EXPECT_EQ(procedure.OnStaticColour(controls, 1028), nullptr);
    // The boxes report the texts written into them, which change nothing.
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "AttachPreviewButton");
    EXPECT_EQ(preview.calls[0].window, controls.ControlWindow(10));
    // Opening builds no maps.
    EXPECT_EQ(builds.count(), 0);
}

TEST_F(TetrafoldDialogTest, EditBoxTakesItsLeadingNumberWhenInsideTheFrame) {
    Open();
    // Each case gives a box, the typed text, whether it is stored and the value stored. Traced:
    // "720" and "7195" are past 719 and are refused; "-5" is refused too. "" and "x" have no
    // leading digits and store 0. "12abc" stores 12, " 42" skips the space, and "0000000719" is
    // cut to nine characters, "000000071", which stores 71.
    const struct {
        int edit;
        const char* text;
        bool applied;
        int32_t value;
    } cases[] = {
        {2002, "719", true, 719},  // the right end of a 720-pixel-wide frame
        {2002, "720", false, 0},   {2002, "-5", false, 0},       {2002, "", true, 0},
        {2002, "12abc", true, 12}, {2002, " 42", true, 42},      {2002, "x", true, 0},
        {2002, "7195", false, 0},  {2002, "0000000719", true, 71},  // only nine characters are read
        {2005, "575", true, 575},  {2005, "576", false, 0},      {2010, "300", true, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.edit) + " \"" + c.text + "\"");
        const Pairing* p = nullptr;
        // The last match wins, but each box id appears once in kPairings, so p is that box's
        // pairing.
        for (const Pairing& q : kPairings) p = q.edit == c.edit ? &q : p;
        // Start each case from a value the text differs from.
        settings.*p->field = 1;
        // The trackbar is also set to 1 so a refused text can be seen to leave both controls
        // alone.
        controls[p->trackbar].position = 1;
        Forget();
        // Type writes the text and sends the box's change notice, the path a real keystroke takes.
        controls.Type(c.edit, c.text);
        EXPECT_EQ(settings.*p->field, c.applied ? c.value : 1);
        EXPECT_EQ(controls[p->trackbar].position, c.applied ? c.value : 1);
        EXPECT_EQ(controls[c.edit].text, c.text) << "the box keeps what was typed";
        EXPECT_EQ(builds.count(), c.applied ? 1 : 0) << "the change notice after the update notice finds nothing new";
        if (c.applied) {
            // The build is asked for the dialog's frame, not some other size.
            EXPECT_EQ(builds.sizes[0], std::make_pair(kWidth, kHeight));
        }
        EXPECT_EQ(Calls(), c.applied ? kRefresh : std::vector<std::string>());
    }
}

TEST_F(TetrafoldDialogTest, EveryEditBoxMovesItsOwnTrackbarAndField) {
    Open();
    for (const Pairing& p : kPairings) {
        SCOPED_TRACE(p.edit);
        // A snapshot, so the inner loop can prove no other corner moved.
        const TetrafoldSettings before = settings;
        controls.Type(p.edit, "33");
        EXPECT_EQ(settings.*p.field, 33);
        EXPECT_EQ(controls[p.trackbar].position, 33);
        // Checks that only this box's field changed.
        for (const Pairing& other : kPairings) {
            if (other.edit != p.edit) {
                EXPECT_EQ(settings.*other.field, before.*other.field) << other.edit;
            }
        }
    }
    // Each default corner is 0, 719 or 575, so "33" changes every field once: sixteen builds.
    EXPECT_EQ(builds.count(), 16);
}

TEST_F(TetrafoldDialogTest, DraggingATrackbarWritesItsBoxAndField) {
    Open();
    Forget();
    // 1011 is xB2's trackbar. Its box is 2010, not 2011.
    EXPECT_FALSE(controls.Drag(1011, 300));
    EXPECT_EQ(controls[2010].text, "300");
    EXPECT_EQ(settings.xB2, 300);
    // The neighbouring input corner stays where Defaults put it.
    EXPECT_EQ(settings.xB1, kWidth - 1);
    // The box's change notice stores the value; the scroll then finds nothing left to store.
    EXPECT_EQ(builds.count(), 1);
    EXPECT_EQ(Calls(), kRefresh);

    Forget();
    // yB2's trackbar 1016 writes to box 2014, as kPairings records.
    EXPECT_FALSE(controls.Drag(1016, 100));  // yB2, vertical, right edge
    EXPECT_EQ(controls[2014].text, "100");
    EXPECT_EQ(settings.yB2, 100);
    EXPECT_EQ(builds.count(), 1);

    Forget();
    controls.Drag(1011, 300);  // no change
    // yA1 is already 0, so this drag finds nothing to store either.
    controls.Drag(1005, 0);
    // A drag that stores nothing causes neither a build nor a preview call.
    EXPECT_EQ(builds.count(), 0);
    EXPECT_TRUE(preview.calls.empty());
}

// A horizontal scroll stores the position of every horizontal trackbar, not only the one dragged.
// Vertical fields are left alone.
TEST_F(TetrafoldDialogTest, AScrollStoresEveryPositionOfItsDirection) {
    settings.xB1 = 800;   // beyond the frame, from a script: its trackbar stands at 719
    settings.yA2 = 9000;  // vertical: untouched by a horizontal scroll
    settings.xC2 = 5;
    Open();
    controls[1012].position = 9;  // moved without a scroll message yet
    Forget();
    // The scroll stores three changes: xA1 becomes 5, xB1 falls from 800 to its trackbar's 719,
    // and xC2 takes the 9 set on its trackbar.
    controls.Drag(1001, 5);
    EXPECT_EQ(settings.xA1, 5);
    EXPECT_EQ(settings.xB1, 719);
    EXPECT_EQ(settings.xC2, 9);
    EXPECT_EQ(settings.yA2, 9000);
    // The box of the clamped corner is rewritten with the stored value.
    EXPECT_EQ(controls[2002].text, "719");
    // One build and one refresh for each of the three fields that changed.
    EXPECT_EQ(builds.count(), 3);
    EXPECT_EQ(preview.Count("RefreshPreview"), 3);
}

// Interpolation affects only how pixels are sampled. The transform and the cropping flag change
// the maps, and the selection view only changes what the preview draws.
TEST_F(TetrafoldDialogTest, ListsAndFlagsRebuildOnlyWhatDependsOnThem) {
    Open();
    Forget();
    // Choosing entry 0 stores interpolation 0 and refreshes without rebuilding.
    EXPECT_FALSE(controls.Choose(1031, 0));
    EXPECT_EQ(settings.interpolation, 0);
    EXPECT_EQ(builds.count(), 0) << "the maps do not depend on the interpolation";
    EXPECT_EQ(Calls(), kRefresh);

    Forget();
    controls.Choose(1031, 0);       // the same entry again
    controls.Command(1031, 7);      // another notice of the list
    controls.Choose(1032, 1);       // the transform it already has
    EXPECT_TRUE(preview.calls.empty());
    EXPECT_EQ(builds.count(), 0);

    // A new transform changes the maps, so this is the one build.
    EXPECT_FALSE(controls.Choose(1032, 2));
    EXPECT_EQ(settings.transform, 2);
    EXPECT_EQ(builds.count(), 1);
    EXPECT_EQ(Calls(), kRefresh);

    Forget();
    // Clicking the cropping box clears forceCropping and rebuilds, because the maps depend on it.
    EXPECT_FALSE(controls.Click(1033));
    EXPECT_EQ(settings.forceCropping, 0);
    EXPECT_EQ(builds.count(), 1);
    EXPECT_EQ(Calls(), kRefresh);

    Forget();
    // showSelection needs no maps: only a refresh.
    EXPECT_FALSE(controls.Click(1028));
    EXPECT_EQ(settings.showSelection, 1);
    EXPECT_EQ(builds.count(), 0);
    EXPECT_EQ(Calls(), kRefresh);
}

TEST_F(TetrafoldDialogTest, PreviewOkAndCancelStoreTheFlagsTheyShould) {
    Open();
    Forget();
    controls[1028].checked = true;  // ticked without its click reaching the dialog
    // The Preview button first reads the selection box into the settings, then asks the preview to
    // toggle for the dialog window.
    EXPECT_FALSE(controls.Click(10));
    EXPECT_EQ(settings.showSelection, 1);
    ASSERT_EQ(preview.calls.size(), 1u);
    EXPECT_EQ(preview.calls[0].name, "TogglePreview");
    EXPECT_EQ(preview.calls[0].window, controls.DialogWindow());

    controls[1028].checked = false;
    controls[1033].checked = false;
    // OK reads both check boxes into the settings and ends with code 0.
    EXPECT_TRUE(controls.Click(1));
    EXPECT_EQ(controls.endCode(), 0);
    EXPECT_EQ(settings.showSelection, 0);
    EXPECT_EQ(settings.forceCropping, 0);

    // A second dialog with its own settings, so Cancel can be checked on an untouched struct.
    TetrafoldSettings s = Defaults();
    MemoryDialog m;
    AddControls(m);
    tetrafold::TetrafoldDialog d(s, system, builds.Builder());
    m.Open(d);
    // Unticking the box without a click notice leaves the flag for Cancel to ignore.
    m[1033].checked = false;
    EXPECT_FALSE(m.Click(2));
    EXPECT_EQ(m.endCode(), 1);
    // Cancel ends with code 1.
    EXPECT_EQ(s.forceCropping, 1) << "Cancel stores nothing";
    EXPECT_EQ(builds.count(), 0);
}

TEST_F(TetrafoldDialogTest, ANewFillColourRepaintsTheSwatchAndRebuildsThePreview) {
    settings.fillColour = 0x000000ff;
    Open();
    void* firstBrush = settings.swatchBrush;
    Forget();
    // The recording chooser will confirm and return green.
    system.confirmColour = true;
    system.chosenColour = 0x0000ff00;
    EXPECT_FALSE(controls.Click(1030));
    // The chooser opens on the current fill colour.
    EXPECT_EQ(system.preselectedColour, 0x000000ffu);
    EXPECT_EQ(settings.fillColour, 0x0000ff00u);
    // The old brush is deleted before the swatch gets a brush in the new colour, and the swatch is
    // redrawn once.
    EXPECT_EQ(system.brushesDeleted, 1);
    EXPECT_EQ(system.brushColours.back(), 0x0000ff00u);
    EXPECT_NE(settings.swatchBrush, firstBrush);
    EXPECT_EQ(procedure.OnStaticColour(controls, 1029), settings.swatchBrush);
    EXPECT_EQ(controls[1029].redraws, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>({"RebuildPreview"}));
    EXPECT_EQ(builds.count(), 0);
    // The fill colour needs no new maps, so the preview is rebuilt instead of refreshed. The
    // chooser gets the array behind CustomColours().
    EXPECT_EQ(system.lastCustomColours, &tetrafold::CustomColours()[0]);

    // A cancelled chooser changes nothing; the same custom colours go to it every time.
    Forget();
    system.confirmColour = false;
    system.chosenColour = 0x00abcdef;
    void* secondBrush = settings.swatchBrush;
    EXPECT_FALSE(controls.Click(1030));
    // The second run is cancelled: the colour, the brush and the redraw count stay the same, and
    // there is no preview call.
    EXPECT_EQ(system.colourChooserRuns, 2);
    EXPECT_EQ(system.lastCustomColours, &tetrafold::CustomColours()[0]);
    EXPECT_EQ(settings.fillColour, 0x0000ff00u);
    EXPECT_EQ(settings.swatchBrush, secondBrush);
    // Two brushes in all: one from opening and one from the confirmed colour.
    EXPECT_EQ(system.brushesCreated, 2);
    EXPECT_EQ(controls[1029].redraws, 1);
    EXPECT_TRUE(preview.calls.empty());
}

// ConfigureSettings compares the source size with the stored frame size and resets only the
// corners whose direction changed.
TEST(TetrafoldConfigure, ANewSourceSizeResetsOnlyTheCornersOfThatDirection) {
    const struct {
        int width, height;
        bool resetX, resetY;
    } cases[] = {{kWidth, kHeight, false, false}, {640, kHeight, true, false}, {kWidth, 480, false, true}, {64, 48, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TetrafoldSettings s = Defaults();
        int32_t* const fields[16] = {&s.xA1, &s.xB1, &s.xD1, &s.xC1, &s.yA1, &s.yB1, &s.yD1, &s.yC1,
                                     &s.xA2, &s.xB2, &s.xD2, &s.xC2, &s.yA2, &s.yB2, &s.yD2, &s.yC2};
        // Distinct values 10..25 show which fields were kept and which were reset.
        for (int i = 0; i < 16; ++i) *fields[i] = 10 + i;
        plugin_host::RecordingPreview preview;
        dialog::RecordingSystem system;
        BuildLog builds;
        MemoryDialog m;
        AddControls(m);
        int32_t shownXB2 = -1, shownYD1 = -1;
        // The runner records two trackbar positions as the dialog opens, then presses OK.
        dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
            shownXB2 = d[1011].position;
            shownYD1 = d[1007].position;
            d.Click(1);
        });
        // OK makes ConfigureSettings return 0.
        EXPECT_EQ(tetrafold::ConfigureSettings(s, c.width, c.height, &preview, runner, system, builds.Builder()), 0);
        EXPECT_EQ(s.frameWidth, c.width);
        EXPECT_EQ(s.frameHeight, c.height);
        const int32_t x[8] = {s.xA1, s.xB1, s.xD1, s.xC1, s.xA2, s.xB2, s.xD2, s.xC2};
        // A reset puts A and D at column 0 and B and C at the last column. For a 640-wide source
        // xB1 becomes 639.
        const int32_t expectedX[8] = {0, c.width - 1, 0, c.width - 1, 0, c.width - 1, 0, c.width - 1};
        const int32_t keptX[8] = {10, 11, 12, 13, 18, 19, 20, 21};
        const int32_t y[8] = {s.yA1, s.yB1, s.yD1, s.yC1, s.yA2, s.yB2, s.yD2, s.yC2};
        const int32_t expectedY[8] = {0, 0, c.height - 1, c.height - 1, 0, 0, c.height - 1, c.height - 1};
        const int32_t keptY[8] = {14, 15, 16, 17, 22, 23, 24, 25};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(x[i], c.resetX ? expectedX[i] : keptX[i]) << "x " << i;
            EXPECT_EQ(y[i], c.resetY ? expectedY[i] : keptY[i]) << "y " << i;
        }
        EXPECT_EQ(shownXB2, s.xB2) << "the dialog opens on the reset corners";
        EXPECT_EQ(shownYD1, s.yD1);
        // Nothing is typed, so no maps are built.
        EXPECT_EQ(builds.count(), 0);
    }
}

TEST(TetrafoldConfigure, TheSwatchBrushIsGoneHoweverTheDialogEnds) {
    const struct {
        const char* how;
        int button;  // 0: the dialog cannot be shown; -1: the dialog is left open (throws)
        int result;
    } cases[] = {{"OK", 1, 0}, {"Cancel", 2, 1}, {"not shown", 0, -1}, {"unwound", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TetrafoldSettings s = Defaults();
        s.swatchBrush = reinterpret_cast<void*>(0x5150);  // stale: never deleted
        plugin_host::RecordingPreview preview;
        dialog::RecordingSystem system;
        system.confirmColour = true;
        system.chosenColour = 0x00102030;
        MemoryDialog m;
        AddControls(m);
        // Opening made the first brush; a confirmed colour makes the second.
        dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
            d.Click(1030);  // a second brush
            if (c.button > 0) d.Click(c.button);
        });
        // The runner reports that the dialog could not be shown. ConfigureSettings returns -1 and
        // no brush is created.
        if (c.button == 0) runner.FailWith(-1);
        // The throw passes out of ConfigureSettings, yet the checks below still find the brush
        // released and dialogPreview set.
        if (c.button < 0) {
            EXPECT_THROW(tetrafold::ConfigureSettings(s, kWidth, kHeight, &preview, runner, system), std::logic_error);
        } else {
            EXPECT_EQ(tetrafold::ConfigureSettings(s, kWidth, kHeight, &preview, runner, system), c.result);
        }
        // In all four cases the swatch pointer is cleared and no brush is left alive.
        EXPECT_EQ(s.swatchBrush, nullptr);
        EXPECT_EQ(system.LiveBrushes(), 0);
        EXPECT_EQ(system.brushesCreated, c.button == 0 ? 0 : 2);
        EXPECT_EQ(s.dialogPreview, &preview);
    }
}

TEST(TetrafoldConfigure, ChangesRebuildTheMapsForTheDialogsFrame) {
    // The real map builder: the preview renders through Run, which reads these maps.
    TetrafoldSettings s = Defaults();
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    MemoryDialog m;
    AddControls(m);
    dialog::MemoryRunner runner(m, [&](MemoryDialog& d) {
        // No maps exist until a change needs them.
        EXPECT_EQ(s.mapX, nullptr);
        d.Type(2002, "30");
        // Typing a corner builds maps for the 64 x 48 frame that ConfigureSettings was given.
        EXPECT_TRUE(tetrafold::MapsBuiltFor(s, 64, 48));
        const int32_t* first = s.mapX;
        d.Choose(1031, 0);
        EXPECT_EQ(s.mapX, first) << "not rebuilt for the interpolation";
        d.Click(1);
    });
    EXPECT_EQ(tetrafold::ConfigureSettings(s, 64, 48, &preview, runner, system), 0);
    EXPECT_EQ(s.xB1, 30);
    // The real builder allocated the maps, so the test releases them.
    tetrafold::ReleaseMaps(s);
}

TEST(TetrafoldHelp, OpensTheManualBesideTheHostWhenThePathFits) {
    const std::string relative = "plugins\\Zudevararirer Manual\\index.html";
    // The folder is "C:\" padded with d's up to length - 1, plus a final backslash, so it is
    // exactly length characters.
    const auto folderOf = [](size_t length) {
        std::string folder = "C:\\";
        while (folder.size() < length - 1) folder += 'd';
        return folder + "\\";
    };
    // The joined path may take 259 characters (a 260-character buffer), not one more.
    const struct {
        // Traced: the relative part is 39 characters, so a 220-character folder gives 259 and
        // opens, while 221 gives 260 and is refused.
        std::string programPath;
        bool opens;
    } cases[] = {
        {"C:\\Video Host\\host.exe", true},
        {"D:/tools/host.exe", true},
        {folderOf(220) + "host.exe", true},
        {folderOf(221) + "host.exe", false},
        {"C:\\" + std::string(252, 'h') + ".exe", false},  // 259 characters: longer than read
        {"host.exe", false},                                // no folder at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programPath.size());
        dialog::RecordingSystem system;
        // The help path is built from this program path.
        system.programPath = c.programPath;
        tetrafold::TetrafoldSettings s = Defaults();
        MemoryDialog m;
        AddControls(m);
        tetrafold::TetrafoldDialog d(s, system);
        m.Open(d);
        // Clicking Help returns true whether or not the manual opens.
        EXPECT_TRUE(m.Click(9));
        if (c.opens) {
            // The folder is the program path up to and including its last slash or backslash, so
            // "D:/tools/" is accepted as well.
            const std::string folder = c.programPath.substr(0, c.programPath.find_last_of("\\/") + 1);
            EXPECT_EQ(system.openedDocuments, std::vector<std::string>({folder + relative}));
            // The manual is opened with the dialog window as its owner.
            EXPECT_EQ(system.documentOwners, std::vector<plugin_api::WindowHandle>({m.DialogWindow()}));
            EXPECT_LE(system.openedDocuments[0].size(), 259u);
            EXPECT_TRUE(system.debugOutput.empty());
        } else {
            EXPECT_TRUE(system.openedDocuments.empty());
            // A refused path opens nothing and writes exactly one debug line containing "help not
            // opened".
            ASSERT_EQ(system.debugOutput.size(), 1u);
            EXPECT_NE(system.debugOutput[0].find("help not opened"), std::string::npos);
        }
    }
}

}  // namespace

// The Tetrafold settings dialog: sixteen corner coordinates, each a trackbar and an
// edit box kept in step, the two mode lists, the two flags, the fill colour with its
// swatch, help and preview. Plain decisions over the dialog layer; the Windows build
// runs them on the plug-in's settings dialog template (tetrafold.rc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/dialog/configure_slot.h"
#include "platform/dialog/dialog_controls.h"
#include "filters/tetrafold/tetrafold_resources.h"
#include "filters/tetrafold/tetrafold_settings.h"

namespace tetrafold {

/// One corner coordinate's controls, paired by name in tetrafold_resources.h (the output
/// side's numbering is irregular there).
struct CornerControl {
    int32_t TetrafoldSettings::*field;
    int trackbar, edit;
    bool isX;  ///< ranges over the frame width (else the height)
};
/// Input x, input y, output x, output y; each group in the order A, B, D, C.
extern const CornerControl kCornerControls[16];

constexpr int kHelpButton = IDC_TETRAFOLD_HELP;
constexpr int kPreviewButton = IDC_TETRAFOLD_PREVIEW;
constexpr int kShowSelectionBox = IDC_TETRAFOLD_SHOW_SELECTION;
constexpr int kSwatch = IDC_TETRAFOLD_SWATCH;
constexpr int kFillColourButton = IDC_TETRAFOLD_FILL_COLOUR;
constexpr int kInterpolationList = IDC_TETRAFOLD_INTERPOLATION;
constexpr int kTransformList = IDC_TETRAFOLD_TRANSFORM;
constexpr int kCroppingBox = IDC_TETRAFOLD_CROPPING;

/// The manual's place beside the host program.
constexpr const char* kHelpRelativePath = "plugins\\Zudevararirer Manual\\index.html";
/// The host's path is read with at most this many characters.
constexpr int kMaxProgramPathLength = 255;
/// The joined help path fits a 260-character buffer with its terminator.
constexpr size_t kMaxHelpPathLength = 259;

/// Builds the coordinate maps for a width x height frame; BuildMaps unless a test counts calls.
using MapBuilder = std::function<bool(TetrafoldSettings&, int width, int height)>;

class TetrafoldDialog final : public dialog::DialogProcedure {
public:
    TetrafoldDialog(TetrafoldSettings& settings, dialog::SystemServices& system, MapBuilder buildMaps = {});
    bool OnInitialise(dialog::DialogControls& controls) override;
    bool OnCommand(dialog::DialogControls& controls, int id, int notification) override;
    bool OnScroll(dialog::DialogControls& controls, int id, bool vertical) override;
    void* OnStaticColour(dialog::DialogControls& controls, int id) override;

private:
    void OnCornerEdit(dialog::DialogControls& controls, const CornerControl& corner);
    void SyncFromTrackbars(dialog::DialogControls& controls, bool isX);
    void Rebuild();
    void Refresh();

    TetrafoldSettings& settings_;
    dialog::SystemServices& system_;
    MapBuilder buildMaps_;
};

/// Runs the colour chooser for `colour` with the module's 16 custom colours; true and
/// `colour` set when the user confirms, else `colour` unchanged.
bool ChooseFillColour(dialog::SystemServices& system, plugin_api::WindowHandle owner, uint32_t& colour);

/// The custom colours kept for the chooser while the module is loaded (black at load).
uint32_t (&CustomColours())[16];

/// Opens the manual beside the host program. A path that does not fit opens nothing and
/// says so in one debugger line.
void OpenHelp(dialog::SystemServices& system, plugin_api::WindowHandle owner);

/// Configure's work on a source of `sourceWidth` x `sourceHeight`: resets the x corners when
/// the width changed and the y corners when the height changed, runs the dialog with
/// `preview`, deletes the swatch brush however the dialog ends, and returns its result.
int ConfigureSettings(TetrafoldSettings& settings, int sourceWidth, int sourceHeight, plugin_api::PreviewControl* preview,
                      dialog::DialogRunner& runner, dialog::SystemServices& system, MapBuilder buildMaps = {});

/// The Configure callback (Windows build).
int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions* functions,
                           plugin_api::WindowHandle parent) noexcept;

}  // namespace tetrafold

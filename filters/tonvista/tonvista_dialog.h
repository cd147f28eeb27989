// The Tonvista settings dialog: eight trackbars with one-step and reset buttons,
// preview, help. Plain decisions over the dialog layer; the Windows build runs
// them on the plug-in's settings dialog template (tonvista.rc).
#pragma once

#include "platform/dialog/configure_slot.h"
#include "platform/dialog/dialog_controls.h"
#include "filters/tonvista/settings.h"
#include "filters/tonvista/tonvista_resources.h"

namespace tonvista {

/// Control ids of one setting's row.
struct SettingRow {
    int32_t TonvistaSettings::*field;
    int valueBox, trackbar, minus, plus, reset;
    int32_t resetValue;
    bool isSigned;  ///< shown and moved as position - 50, limits -50..50 (else 0..100)
};
extern const SettingRow kSettingRows[8];

constexpr int kPreviewButton = IDC_TONVISTA_PREVIEW;
constexpr int kHelpButton = IDC_TONVISTA_HELP;
/// The help text's place beside the host program.
constexpr const char* kHelpRelativePath = "plugins\\Tonvista.txt";
/// Every path and command is built within 255 characters.
constexpr size_t kMaxCommandLength = 255;

class TonvistaDialog final : public dialog::DialogProcedure {
public:
    TonvistaDialog(TonvistaSettings& settings, dialog::SystemServices& system) : settings_(settings), system_(system) {}
    bool OnInitialise(dialog::DialogControls& controls) override;
    bool OnCommand(dialog::DialogControls& controls, int id, int notification) override;
    bool OnScroll(dialog::DialogControls& controls, int id, bool vertical) override;

private:
    void ShowRow(dialog::DialogControls& controls, const SettingRow& row);
    void Refresh();

    TonvistaSettings& settings_;
    dialog::SystemServices& system_;
};

/// Opens the help text in Notepad: "<host folder>plugins\Tonvista.txt". A path that does not
/// fit starts nothing and says so in one debugger line.
void OpenHelp(dialog::SystemServices& system);

/// Configure's work: runs the dialog with `preview`, keeps the edits after OK (returns 0),
/// restores all nine fields after anything else (returns 1).
int ConfigureSettings(TonvistaSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner,
                      dialog::SystemServices& system);

/// The Configure callback (Windows build).
int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions* functions,
                           plugin_api::WindowHandle parent) noexcept;

}  // namespace tonvista

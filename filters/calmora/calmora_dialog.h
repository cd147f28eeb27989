// The Calmora settings dialog: window size and strength trackbars, the noise view
// and per-channel weighting, preview. Plain decisions over the dialog layer; the
// Windows build runs them on the plug-in's settings dialog template (calmora.rc).
#pragma once

#include "filters/calmora/calmora_resources.h"
#include "filters/calmora/settings.h"
#include "plugin_api/filter_interface.h"
#include "platform/dialog/configure_slot.h"
#include "platform/dialog/dialog_controls.h"

namespace calmora {

constexpr int kLevelTrackbar = IDC_CALMORA_LEVEL;
constexpr int kDiameterTrackbar = IDC_CALMORA_DIAMETER;
constexpr int kPreviewButton = IDC_CALMORA_PREVIEW;
constexpr int kShowNoiseBox = IDC_CALMORA_SHOW_NOISE;
constexpr int kTurboBox = IDC_CALMORA_TURBO;

class CalmoraDialog final : public dialog::DialogProcedure {
public:
    explicit CalmoraDialog(CalmoraSettings& settings) : settings_(settings) {}
    bool OnInitialise(dialog::DialogControls& controls) override;
    bool OnCommand(dialog::DialogControls& controls, int id, int notification) override;
    bool OnScroll(dialog::DialogControls& controls, int id, bool vertical) override;

private:
    void Refresh();
    CalmoraSettings& settings_;
};

/// Configure's work: runs the dialog with `preview` and returns its end code unchanged
/// (0 after OK, 1 after Cancel). The record keeps every edit either way.
int ConfigureSettings(CalmoraSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner);

/// The Configure callback (Windows build).
int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions* functions,
                           plugin_api::WindowHandle parent) noexcept;

}  // namespace calmora

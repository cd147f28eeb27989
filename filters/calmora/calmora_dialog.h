// The Calmora settings dialog: window size and strength trackbars, the noise view
// and per-channel weighting, preview. Plain decisions over the dialog layer; the
// Windows build runs them on dialog 101 of the plug-in.
#pragma once

#include "filters/calmora/settings.h"
#include "plugin_api/filter_interface.h"
#include "platform/dialog/configure_slot.h"
#include "platform/dialog/dialog_controls.h"

namespace calmora {

constexpr int kLevelTrackbar = 1002;
constexpr int kDiameterTrackbar = 1004;
constexpr int kPreviewButton = 1005;
constexpr int kShowNoiseBox = 1006;
constexpr int kTurboBox = 1007;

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

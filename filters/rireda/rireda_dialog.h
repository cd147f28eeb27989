// The Rireda settings dialog: twelve edit boxes validated when they lose the
// focus, the filter-mode list, preview, OK and Cancel. Plain decisions over the
// dialog layer; the Windows build runs them on the plug-in's settings dialog
// template (rireda.rc).
#pragma once

#include <string>

#include "filters/rireda/rireda_resources.h"
#include "filters/rireda/settings.h"
#include "platform/dialog/configure_slot.h"
#include "platform/dialog/dialog_controls.h"

namespace rireda {

enum class BoxReading { kReal, kUnsigned, kSigned };

/// One edit box: the field it edits, how its text is read, the values it accepts
/// (inclusive) and whether an accepted value rebuilds the preview or refreshes it.
struct EditBox {
    int id;
    BoxReading reading;
    float MotionParameters::*realField;       ///< real boxes
    int32_t MotionParameters::*integerField;  ///< integer boxes
    double minimum, maximum;
    bool rebuildsPreview;
};
extern const EditBox kEditBoxes[12];

constexpr int kPreviewButton = IDC_RIREDA_PREVIEW;
constexpr int kFilterModeLabel = IDC_RIREDA_FILTER_MODE_LABEL;
constexpr int kFilterModeList = IDC_RIREDA_FILTER_MODE_LIST;
/// The filter-mode list, in filterMode order.
extern const char* const kFilterModeNames[8];
/// A real box is read from at most this many characters of its text.
constexpr int kRealTextLimit = 31;

/// Reads a real box's text the way "%f" reads a decimal number into a float: leading
/// white space skipped, an optional sign, digits with an optional point and fraction,
/// an optional exponent; trailing characters ignored; the nearest float. Only this
/// decimal form is read, whatever the C library or locale: no hex, "inf" or "nan",
/// and the point is always '.'. A result too small for a float reads as zero and one
/// too large as infinity. False when the text does not start with such a number.
bool ReadReal(const std::string& text, float& value);

class RiredaDialog final : public dialog::DialogProcedure {
public:
    explicit RiredaDialog(MotionSettings& settings) : settings_(settings) {}
    bool OnInitialise(dialog::DialogControls& controls) override;
    bool OnCommand(dialog::DialogControls& controls, int id, int notification) override;

private:
    void LeaveBox(dialog::DialogControls& controls, const EditBox& box);
    void End(dialog::DialogControls& controls, int code);

    MotionSettings& settings_;
    bool ended_ = false;       ///< OK or Cancel done: later notifications change nothing
    bool refocusing_ = false;  ///< putting the focus back into a refused box
};

/// Configure's work: keeps `preview` for the dialog and runs it; returns the dialog's
/// end code unchanged (0 after OK, 1 after Cancel, the system's code when it cannot be shown).
int ConfigureSettings(MotionSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner);

/// The Configure callback (Windows build).
int FILTER_CDECL Configure(plugin_api::FilterContext* context, const plugin_api::HostFunctions* functions,
                           plugin_api::WindowHandle parent) noexcept;

}  // namespace rireda

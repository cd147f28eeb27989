// Each settings dialog's decisions fed any sequence of user actions (drags, clicks, typed
// texts, focus moves, list choices, stray notifications) on in-memory controls, starting
// from any settings a script may have left. Checked after every action: each field the
// dialog edits holds its starting value or a value the dialog may store (its control's
// range, or a step from the starting value towards it). Checked at the end: what Configure
// promises for OK and Cancel, and no swatch brush left alive.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filters/calmora/calmora_dialog.h"
#include "fuzz_plugins.h"
#include "filters/rireda/rireda_dialog.h"
#include "platform/dialog/memory_dialog.h"
#include "filters/tetrafold/tetrafold_dialog.h"
#include "plugin_host/recording_preview.h"
#include "filters/tonvista/tonvista_dialog.h"

namespace {

using dialog::MemoryDialog;
using Kind = MemoryDialog::Kind;

// Pairs a control id with the kind of in-memory control it is added as, so that `Play` knows which
// user action suits it.
struct Control {
    int id;
    Kind kind;
};

// A value the dialog may hold: where it started, or within [low, high] widened to the start.
bool Allowed(int64_t value, int64_t start, int64_t low, int64_t high) {
    // The range is widened to take in the start, so a value a script left outside the control is
    // not flagged for staying put or moving towards the range. For example, with start 200 and
    // range [0, 100], anything in [0, 200] passes and 201 fails; with start -7 and range [0, 4],
    // -7 through 4 pass.
    return value == start || (value >= std::min(low, start) && value <= std::max(high, start));
}

// Plays the fuzzed actions on the open dialog, checking `check` after each, then ends it
// with OK or Cancel if it is still open.
void Play(FuzzedDataProvider& input, MemoryDialog& dialog, const std::vector<Control>& controls,
          const std::function<void(const char*)>& check) {
    // Stops when the input runs out or an action such as OK or Cancel has ended the dialog.
    while (input.remaining_bytes() > 0 && !dialog.ended()) {
        // Each control list always holds OK and Cancel, so `size() - 1` cannot wrap. Once bytes
        // run out, `FuzzedDataProvider` returns the low end of a range, which here is the first
        // control.
        const Control& control = controls[input.ConsumeIntegralInRange<size_t>(0, controls.size() - 1)];
        // Four kinds of action. Value 3 falls to the default branch, the keyboard nudge.
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:  // the control's own action
            switch (control.kind) {
            case Kind::kTrackbar:
            case Kind::kVerticalTrackbar:
                dialog.Drag(control.id, input.ConsumeIntegral<int>());
                break;
            case Kind::kEdit:
                dialog.Type(control.id, input.ConsumeRandomLengthString(40));
                break;
            case Kind::kList:
                // The range reaches past both ends of any list, so out-of-range indices such as -2
                // are also chosen.
                dialog.Choose(control.id, input.ConsumeIntegralInRange(-2, 10));
                break;
            case Kind::kPushButton:
            case Kind::kCheckBox:
                dialog.Click(control.id);
                break;
            case Kind::kStatic:
                break;
            }
            break;
        case 1:
            dialog.Focus(control.id);
            break;
        case 2:  // any notification code the system might send
            // Sends codes the control may not expect, not only the one its kind normally produces.
            dialog.Command(control.id, input.ConsumeIntegralInRange(0, 0x0800));
            break;
        default:  // a thumb moved by the keyboard: the position changes, then the scroll arrives
            // Only trackbars take a nudge. The new position is the control's current position
            // moved by -3 to 3, so small steps around the current value are tried, not just
            // arbitrary positions.
            if (control.kind == Kind::kTrackbar || control.kind == Kind::kVerticalTrackbar)
                dialog.Drag(control.id, dialog[control.id].position + input.ConsumeIntegralInRange(-3, 3));
            break;
        }
        // Runs after every action, including ones that changed nothing, so a bad value is caught
        // at the action that stored it.
        check("an action");
    }
    // With no bytes left, `ConsumeBool` yields false, so an exhausted input closes the dialog with
    // Cancel.
    if (!dialog.ended()) dialog.Click(input.ConsumeBool() ? dialog::kOk : dialog::kCancel);
}

void FuzzTonvista(FuzzedDataProvider& input) {
    using tonvista::kSettingRows;
    tonvista::TonvistaSettings settings{};
    // Each field named by a setting row gets any 32-bit value, far outside its control's range as
    // often as in it. This models whatever a script may have left.
    for (const auto& row : kSettingRows) settings.*row.field = input.ConsumeIntegral<int32_t>();
    // The copy is what `check` and the Cancel test compare against.
    const tonvista::TonvistaSettings start = settings;
    std::vector<Control> controls{{dialog::kOk, Kind::kPushButton},
                                  {dialog::kCancel, Kind::kPushButton},
                                  {tonvista::kPreviewButton, Kind::kPushButton},
                                  {tonvista::kHelpButton, Kind::kPushButton}};
    // Each setting row contributes five controls: its value box, trackbar, minus, plus and reset
    // buttons.
    for (const auto& row : kSettingRows)
        for (const Control c : {Control{row.valueBox, Kind::kEdit}, Control{row.trackbar, Kind::kTrackbar},
                                Control{row.minus, Kind::kPushButton}, Control{row.plus, Kind::kPushButton},
                                Control{row.reset, Kind::kPushButton}})
            controls.push_back(c);
    MemoryDialog dialog;
    for (const Control& c : controls) dialog.Add(c.id, c.kind);
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    const auto check = [&](const char* after) {
        for (const auto& row : kSettingRows) {
            // Signed rows are held to -50..50 and the others to 0..100, each widened to its start
            // by `Allowed`.
            const int64_t low = row.isSigned ? -50 : 0, high = row.isSigned ? 50 : 100;
            if (!Allowed(settings.*row.field, start.*row.field, low, high))
                fuzz::Fail(std::string("Tonvista stored ") + std::to_string(settings.*row.field) + " after " + after);
        }
    };
    // Play is given to the runner as what happens while the dialog is open, so the fuzzed actions
    // run inside `ConfigureSettings`.
    dialog::MemoryRunner runner(dialog, [&](MemoryDialog& d) { Play(input, d, controls, check); });
    const int result = tonvista::ConfigureSettings(settings, &preview, runner, system);
    // A nonzero result is taken as Cancel. The whole settings struct must then match its start
    // byte for byte.
    if (result != 0 && std::memcmp(&settings, &start, sizeof settings) != 0) fuzz::Fail("Tonvista's Cancel kept an edit");
    // Also checked after the dialog ends, since OK may store values after the last action.
    check("the end");
}

void FuzzCalmora(FuzzedDataProvider& input) {
    calmora::CalmoraSettings settings{};
    // Each Calmora field takes any 32-bit value, like the Tonvista rows.
    settings.level = input.ConsumeIntegral<int32_t>();
    settings.diameter = input.ConsumeIntegral<int32_t>();
    settings.showNoise = input.ConsumeIntegral<int32_t>();
    settings.turbo = input.ConsumeIntegral<int32_t>();
    const calmora::CalmoraSettings start = settings;
    const std::vector<Control> controls{{dialog::kOk, Kind::kPushButton},
                                        {dialog::kCancel, Kind::kPushButton},
                                        {calmora::kPreviewButton, Kind::kPushButton},
                                        {calmora::kLevelTrackbar, Kind::kTrackbar},
                                        {calmora::kDiameterTrackbar, Kind::kTrackbar},
                                        {calmora::kShowNoiseBox, Kind::kCheckBox},
                                        {calmora::kTurboBox, Kind::kCheckBox}};
    MemoryDialog dialog;
    for (const Control& c : controls) dialog.Add(c.id, c.kind);
    plugin_host::RecordingPreview preview;
    const auto check = [&](const char* after) {
        // The level allows 0..4, the diameter 0..2, and the two check boxes 0..1, each widened to
        // its start.
        if (!Allowed(settings.level, start.level, 0, 4) || !Allowed(settings.diameter, start.diameter, 0, 2) ||
            !Allowed(settings.showNoise, start.showNoise, 0, 1) || !Allowed(settings.turbo, start.turbo, 0, 1))
            fuzz::Fail(std::string("Calmora stored a value outside its controls after ") + after);
    };
    dialog::MemoryRunner runner(dialog, [&](MemoryDialog& d) { Play(input, d, controls, check); });
    // The result is ignored here: for Calmora only the ranges are checked, not what Cancel keeps.
    calmora::ConfigureSettings(settings, &preview, runner);
    check("the end");
}

void FuzzTetrafold(FuzzedDataProvider& input) {
    tetrafold::TetrafoldSettings settings{};
    for (const auto& corner : tetrafold::kCornerControls) settings.*corner.field = input.ConsumeIntegral<int32_t>();
    settings.showSelection = input.ConsumeIntegral<int32_t>();
    settings.forceCropping = input.ConsumeIntegral<int32_t>();
    settings.interpolation = input.ConsumeIntegral<int32_t>();
    settings.transform = input.ConsumeIntegral<int32_t>();
    settings.fillColour = input.ConsumeIntegral<uint32_t>();
    // Frame sizes range over 0..400 while the real size is 1..320 by 1..240. Sometimes the two
    // match and the corners keep their fuzzed values; sometimes they differ and the corners are
    // reset.
    settings.frameWidth = input.ConsumeIntegralInRange(0, 400);
    settings.frameHeight = input.ConsumeIntegralInRange(0, 400);
    const int width = input.ConsumeIntegralInRange(1, 320), height = input.ConsumeIntegralInRange(1, 240);
    // Configure first resets the corners of a side whose size changed; those values count as the start.
    tetrafold::TetrafoldSettings start = settings;
    // This mirrors the reset Configure does, so the expected start matches what the dialog opens
    // with. For example, frameWidth 320 with width 320 keeps the x corners, while frameWidth 0
    // resets them.
    if (start.frameWidth != width) tetrafold::ResetXCorners(start, width);
    if (start.frameHeight != height) tetrafold::ResetYCorners(start, height);

    std::vector<Control> controls{{dialog::kOk, Kind::kPushButton},
                                  {dialog::kCancel, Kind::kPushButton},
                                  {tetrafold::kHelpButton, Kind::kPushButton},
                                  {tetrafold::kPreviewButton, Kind::kPushButton},
                                  {tetrafold::kFillColourButton, Kind::kPushButton},
                                  {tetrafold::kShowSelectionBox, Kind::kCheckBox},
                                  {tetrafold::kCroppingBox, Kind::kCheckBox},
                                  {tetrafold::kInterpolationList, Kind::kList},
                                  {tetrafold::kTransformList, Kind::kList},
                                  {tetrafold::kSwatch, Kind::kStatic}};
    for (const auto& corner : tetrafold::kCornerControls) {
        // An x corner gets a horizontal trackbar and a y corner a vertical one, each with its own
        // edit box.
        controls.push_back({corner.trackbar, corner.isX ? Kind::kTrackbar : Kind::kVerticalTrackbar});
        controls.push_back({corner.edit, Kind::kEdit});
    }
    MemoryDialog dialog;
    for (const Control& c : controls) dialog.Add(c.id, c.kind);
    plugin_host::RecordingPreview preview;
    dialog::RecordingSystem system;
    // Decides whether the colour picker reports a confirmed choice, and what colour it returns,
    // when the fill colour button is clicked.
    system.confirmColour = input.ConsumeBool();
    system.chosenColour = input.ConsumeIntegral<uint32_t>();
    const auto check = [&](const char* after) {
        // An x corner must lie in 0..width-1 and a y corner in 0..height-1, unless it still holds
        // its start.
        for (const auto& corner : tetrafold::kCornerControls)
            if (!Allowed(settings.*corner.field, start.*corner.field, 0, (corner.isX ? width : height) - 1))
                fuzz::Fail(std::string("Tetrafold stored corner ") + std::to_string(settings.*corner.field) + " after " + after);
        // The two check boxes allow 0..1, the interpolation list 0..1 and the transform list 0..2.
        if (!Allowed(settings.showSelection, start.showSelection, 0, 1) ||
            !Allowed(settings.forceCropping, start.forceCropping, 0, 1) ||
            !Allowed(settings.interpolation, start.interpolation, 0, 1) ||
            !Allowed(settings.transform, start.transform, 0, 2))
            fuzz::Fail(std::string("Tetrafold stored a flag or mode outside its control after ") + after);
    };
    dialog::MemoryRunner runner(dialog, [&](MemoryDialog& d) { Play(input, d, controls, check); });
    tetrafold::ConfigureSettings(settings, width, height, &preview, runner, system);
    check("the end");
    // `LiveBrushes` is read after the dialog has ended, so any brush the swatch created and did
    // not release is caught.
    if (system.LiveBrushes() != 0) fuzz::Fail("Tetrafold's dialog left a brush alive");
    tetrafold::ReleaseMaps(settings);
}

void FuzzRireda(FuzzedDataProvider& input) {
    rireda::MotionSettings settings{};
    for (const rireda::EditBox& box : rireda::kEditBoxes) {
        // Real boxes take any float, which can include NaN and infinities. Integer boxes take any
        // 32-bit value.
        if (box.reading == rireda::BoxReading::kReal)
            settings.current.*box.realField = input.ConsumeFloatingPoint<float>();
        else
            settings.current.*box.integerField = input.ConsumeIntegral<int32_t>();
    }
    settings.current.filterMode = input.ConsumeIntegral<int32_t>();
    settings.saved = settings.current;
    const rireda::MotionSettings start = settings;
    std::vector<Control> controls{{dialog::kOk, Kind::kPushButton},
                                  {dialog::kCancel, Kind::kPushButton},
                                  {rireda::kPreviewButton, Kind::kPushButton},
                                  {rireda::kFilterModeLabel, Kind::kStatic},
                                  {rireda::kFilterModeList, Kind::kList}};
    // Every edit box in `kEditBoxes` becomes an edit control, whether it reads reals or integers.
    for (const rireda::EditBox& box : rireda::kEditBoxes) controls.push_back({box.id, Kind::kEdit});
    MemoryDialog dialog;
    for (const Control& c : controls) dialog.Add(c.id, c.kind);
    plugin_host::RecordingPreview preview;
    const auto check = [&](const char* after) {
        for (const rireda::EditBox& box : rireda::kEditBoxes) {
            if (box.reading == rireda::BoxReading::kReal) {
                const float value = settings.current.*box.realField, first = start.current.*box.realField;
                // Floats are compared by their bytes, so a NaN start counts as unchanged. With
                // `==`, NaN never equals itself.
                const bool same = std::memcmp(&value, &first, sizeof value) == 0;
                // A NaN that was not the start fails here, because both comparisons with it are
                // false.
                if (!same && !(value >= box.minimum && value <= box.maximum))
                    fuzz::Fail(std::string("Rireda stored ") + std::to_string(value) + " in box " + std::to_string(box.id) +
                               " after " + after);
            } else if (!Allowed(settings.current.*box.integerField, start.current.*box.integerField,
                                static_cast<int64_t>(box.minimum), static_cast<int64_t>(box.maximum))) {
                // Integer boxes use the same widened range as the other dialogs, with the box
                // limits cast to 64 bits.
                fuzz::Fail(std::string("Rireda stored ") + std::to_string(settings.current.*box.integerField) + " in box " +
                           std::to_string(box.id) + " after " + after);
            }
        }
        // -1: the list with no entry selected (a script's mode beyond it), which the dialog stores.
        if (!Allowed(settings.current.filterMode, start.current.filterMode, -1, 7))
            fuzz::Fail(std::string("Rireda stored filter mode ") + std::to_string(settings.current.filterMode));
    };
    dialog::MemoryRunner runner(dialog, [&](MemoryDialog& d) { Play(input, d, controls, check); });
    const int result = rireda::ConfigureSettings(settings, &preview, runner);
    check("the end");
    // Only the bytes of one `MotionParameters` are compared, the type that `current` and `saved`
    // are treated as.
    const size_t bytes = sizeof(rireda::MotionParameters);
    // Checked whichever button ended the dialog: current and saved must agree at the end.
    if (std::memcmp(&settings.current, &settings.saved, bytes) != 0) fuzz::Fail("Rireda's dialog ended with current != saved");
    // A nonzero result is taken as Cancel, which must leave saved exactly as it started.
    if (result != 0 && std::memcmp(&settings.saved, &start.saved, bytes) != 0) fuzz::Fail("Rireda's Cancel kept an edit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The first byte consumed chooses the dialog. Value 3 goes to the default branch, Rireda.
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: FuzzTonvista(input); break;
    case 1: FuzzCalmora(input); break;
    case 2: FuzzTetrafold(input); break;
    default: FuzzRireda(input); break;
    }
    return 0;
}

#include "filters/rireda/rireda_dialog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rireda {

using P = MotionParameters;

const EditBox kEditBoxes[12] = {
    {IDC_RIREDA_START_ZOOM, BoxReading::kReal, &P::startZoom, nullptr, 10, 512, false},
    {IDC_RIREDA_END_ZOOM, BoxReading::kReal, &P::endZoom, nullptr, 10, 512, false},
    {IDC_RIREDA_OUTPUT_WIDTH, BoxReading::kUnsigned, nullptr, &P::outputWidth, 16, 4096, false},
    {IDC_RIREDA_OUTPUT_HEIGHT, BoxReading::kUnsigned, nullptr, &P::outputHeight, 16, 4096, false},
    {IDC_RIREDA_START_X, BoxReading::kSigned, nullptr, &P::startX, -2048, 2048, true},
    {IDC_RIREDA_START_Y, BoxReading::kSigned, nullptr, &P::startY, -2048, 2048, true},
    {IDC_RIREDA_END_X, BoxReading::kSigned, nullptr, &P::endX, -2048, 2048, true},
    {IDC_RIREDA_END_Y, BoxReading::kSigned, nullptr, &P::endY, -2048, 2048, true},
    {IDC_RIREDA_START_ROTATION, BoxReading::kReal, &P::startRotation, nullptr, -10240, 10240, false},
    {IDC_RIREDA_END_ROTATION, BoxReading::kReal, &P::endRotation, nullptr, -10240, 10240, false},
    {IDC_RIREDA_START_FRAME, BoxReading::kUnsigned, nullptr, &P::startFrame, 0, 2147483647, true},
    {IDC_RIREDA_END_FRAME, BoxReading::kUnsigned, nullptr, &P::endFrame, 0, 2147483647, true},
};

const char* const kFilterModeNames[8] = {
    "Nearest neighbor",          "Bilinear",
    "Bicubic",                   "Precise bilinear",
    "Precise bicubic (A=-0.75)", "Precise bicubic (A=-0.60)",
    "Precise bicubic (A=-1.00)", "Lanczos3",
};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string RealText(float value) {
    char text[64];  // the widest float with four decimals takes 46 characters
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
    return text;
}

std::string IntegerText(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

}  // namespace

bool ReadReal(const std::string& text, float& value) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t start = i;
    // Decimal order of the first non-zero digit, for telling an underflow from an overflow.
    long order = 0;
    bool nonZero = false;
    size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++digits) {
        if (nonZero) ++order;
        else if (text[i] != '0') nonZero = true;
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && IsDigit(text[i]); ++i, ++digits)
            if (!nonZero) --order, nonZero = text[i] != '0';
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        if (j < n && IsDigit(text[j])) {  // else the 'e' is trailing text
            long exponent = 0;
            for (; j < n && IsDigit(text[j]); ++j)
                if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
            order += negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    // from_chars reads this decimal form alike in every build and locale, rounded to nearest.
    float magnitude = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + i, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = order < 0 ? 0.0f : HUGE_VALF;
    } else if (result.ec != std::errc() || result.ptr != text.data() + i) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool RiredaDialog::OnInitialise(dialog::DialogControls& controls) {
    const MotionParameters& saved = settings_.saved;
    for (const char* name : kFilterModeNames) controls.AddListItem(kFilterModeList, name);
    controls.SelectListItem(kFilterModeList, saved.filterMode);
    for (const EditBox& box : kEditBoxes) {
        controls.SetText(box.id, box.reading == BoxReading::kReal ? RealText(saved.*box.realField)
                                                                   : IntegerText(saved.*box.integerField));
    }
    if (settings_.dialogPreview) settings_.dialogPreview->AttachPreviewButton(controls.ControlWindow(kPreviewButton));
    return true;
}

void RiredaDialog::End(dialog::DialogControls& controls, int code) {
    if (settings_.dialogPreview) settings_.dialogPreview->ClosePreview();
    // Ending moves the focus out of the box that holds it, and the box reports that; by
    // then the settings are final, so nothing after this point may change them.
    ended_ = true;
    controls.EndDialog(code);
}

bool RiredaDialog::OnCommand(dialog::DialogControls& controls, int id, int notification) {
    if (ended_) return false;
    plugin_api::PreviewControl* preview = settings_.dialogPreview;
    switch (id) {
    case dialog::kOk:
        settings_.saved = settings_.current;
        End(controls, 0);
        return true;
    case dialog::kCancel:
        settings_.current = settings_.saved;
        End(controls, 1);
        return false;
    case kPreviewButton:
        if (preview) preview->TogglePreview(controls.DialogWindow());
        return true;
    case kFilterModeList:
        // With no entry selected (a script's mode beyond the list) this stores -1, which
        // renders like any other mode outside the list.
        settings_.current.filterMode = controls.ListSelection(kFilterModeList);
        if (preview) preview->RefreshPreview();
        return true;
    default:
        break;
    }
    for (const EditBox& box : kEditBoxes) {
        if (box.id != id) continue;
        // Putting the focus back into a refused box takes it from the box the user moved
        // to, which then reports a loss of a focus it never had: ignored, so that two
        // refused boxes cannot send the focus back and forth without end.
        if (notification == dialog::kEditKillFocus && !refocusing_) LeaveBox(controls, box);
        return true;
    }
    return false;
}

void RiredaDialog::LeaveBox(dialog::DialogControls& controls, const EditBox& box) {
    MotionParameters& current = settings_.current;
    bool accepted = false;
    if (box.reading == BoxReading::kReal) {
        float value = 0;
        // NaN fails both comparisons.
        accepted = ReadReal(controls.Text(box.id, kRealTextLimit), value) && value >= box.minimum &&
                   value <= box.maximum;
        if (accepted) current.*box.realField = value;
    } else {
        const bool isSigned = box.reading == BoxReading::kSigned;
        int32_t read = 0;
        if (controls.ReadInteger(box.id, isSigned, read)) {
            const double value = isSigned ? static_cast<double>(read) : static_cast<double>(static_cast<uint32_t>(read));
            accepted = value >= box.minimum && value <= box.maximum;
            if (accepted) current.*box.integerField = read;
        }
    }
    if (!accepted) {
        refocusing_ = true;
        controls.SetFocus(box.id);
        refocusing_ = false;
        controls.Beep(dialog::kBeepQuestion);
        return;
    }
    plugin_api::PreviewControl* preview = settings_.dialogPreview;
    if (preview == nullptr) return;
    if (box.rebuildsPreview) {
        preview->TearDownPreview();
        preview->RebuildPreview();
    } else {
        preview->RefreshPreview();
    }
}

int ConfigureSettings(MotionSettings& settings, plugin_api::PreviewControl* preview, dialog::DialogRunner& runner) {
    settings.dialogPreview = preview;
    RiredaDialog dialog(settings);
    return runner.RunModal(dialog);
}

}  // namespace rireda

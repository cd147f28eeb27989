// The Tetrafold filter module: descriptor, callbacks, "Config" script function,
// save line and summary text.
#include <cstdio>
#include <cstring>

#include "plugin_api/filter_interface.h"
#include "plugin_api/filter_module.h"
#include "filters/tetrafold/mappings.h"
#include "filters/tetrafold/renderer.h"
#include "filters/tetrafold/tetrafold_dialog.h"
#include "filters/tetrafold/tetrafold_settings.h"
#include "platform/threads/instance_pools.h"

namespace tetrafold {

namespace {

// The host hands each instance a block of the descriptor's size. Every callback reads that block
// as the settings record through this cast, so the record's layout is what the host stores.
TetrafoldSettings& SettingsOf(const plugin_api::FilterContext* context) {
    return *static_cast<TetrafoldSettings*>(context->instanceData);
}

inline bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d" conversion of a formatted scan: leading white space, an optional sign,
// decimal digits. Values beyond 32 bits are limited to the 32-bit range, the same in
// every build (the C libraries of the two builds disagree there). False on no digits.
bool ScanInteger(const char*& text, int32_t& value) {
    const char* p = text;
    while (IsWhiteSpace(*p)) ++p;
    bool negative = false;
    // A lone sign with no digits after it fails at the next check. The caller's cursor is not
    // moved then, because `text` is only advanced on success.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Capping at 2^32 after each digit keeps the 64-bit sum from overflowing on long digit
        // runs. The cap still lies beyond both 32-bit limits, so the clamps below saturate:
        // "99999999999" ends as INT32_MAX and "-99999999999" as INT32_MIN.
        if (magnitude > int64_t{1} << 32) magnitude = int64_t{1} << 32;
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) result = INT32_MAX;
    if (result < INT32_MIN) result = INT32_MIN;
    value = static_cast<int32_t>(result);
    // The cursor advances past the digits only on success, so the next call starts at the
    // separator that follows.
    text = p;
    return true;
}

// Every field of the record is written here, the sixteen corners and frame size included through
// the two resets. Without a source, both frame sizes are recorded as 0.
int FILTER_CDECL Init(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    TetrafoldSettings& s = SettingsOf(context);
    const int width = context->source != nullptr ? context->source->width : 0;
    const int height = context->source != nullptr ? context->source->height : 0;
    ResetXCorners(s, width);
    ResetYCorners(s, height);
    s.showSelection = 0;
    s.forceCropping = 1;
    s.interpolation = kBilinear;
    s.transform = kProjective;
    // A fresh instance from a host that does not zero-fill must not free or read stale maps.
    s.fillColour = 0;
    s.swatchBrush = nullptr;
    s.dialogPreview = nullptr;
    s.mapX = nullptr;
    s.mapY = nullptr;
    return 0;
}

int FILTER_CDECL Start(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    TetrafoldSettings& s = SettingsOf(context);
    // The pool is looked up by the instance-data pointer, the same key End and the dialog use. If
    // allocation fails the maps stay null, and RenderFrame builds them before the first frame or
    // else copies the source.
    BuildMaps(s, context->source->width, context->source->height, platform::InstancePool(context->instanceData));
    return 0;
}

int FILTER_CDECL End(plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    // ReleaseMaps also nulls both pointers, so a later BuildMaps starts from an empty record.
    ReleaseMaps(SettingsOf(context));
    platform::EndInstancePool(context->instanceData);
    return 0;
}

// The context is const, but the settings it points to are not: RenderFrame may rebuild the maps
// held there when the frame size differs from theirs.
int FILTER_CDECL Run(const plugin_api::FilterContext* context, const plugin_api::HostFunctions*) noexcept {
    const plugin_api::FrameBitmap& src = *context->source;
    const plugin_api::FrameBitmap& dst = *context->destination;
    RenderFrame(SettingsOf(context), SourceView{src.data, src.pitch}, DestinationView{dst.data, dst.pitch}, src.width,
                src.height, platform::InstancePool(context->instanceData));
    return 0;
}

void FILTER_CDECL Describe(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* text) noexcept {
    const int32_t transform = SettingsOf(context).transform;
    // Transforms 0 to 2 sit at entries 2 to 4 of kModeNames, after the two interpolation names.
    // Other values, which the script can set, get the fallback name.
    const char* name = transform >= 0 && transform <= 2 ? kModeNames[transform + 2] : kUnknownTransformName;
    std::sprintf(text, " [%s]", name);
}

bool FILTER_CDECL SaveScript(plugin_api::FilterContext* context, const plugin_api::HostFunctions*, char* buffer,
                             int length) noexcept {
    TetrafoldSettings& s = SettingsOf(context);
    char corners[256];
    // Corners go out x then y, input then output, each group of four in the order D, C, A, B.
    // ScriptConfig's field table reads them back in this same order, so the two lists must change
    // together.
    std::snprintf(corners, sizeof corners, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", s.xD1, s.xC1, s.xA1,
                  s.xB1, s.yD1, s.yC1, s.yA1, s.yB1, s.xD2, s.xC2, s.xA2, s.xB2, s.yD2, s.yC2, s.yA2, s.yB2);
    if (buffer != nullptr && length > 0) {
        // The colour is held red-low and written as 0xRRGGBB. For example, the colour reference
        // 0x0000FF is saved as 0xff0000, and ScriptConfig swaps it back.
        std::snprintf(buffer, static_cast<size_t>(length), "Config(%d,%d,%d,0x%06x,\"%s\")", s.interpolation,
                      s.transform, s.forceCropping, static_cast<unsigned>(SwapRedBlue(s.fillColour)), corners);
    }
    return true;
}

void FILTER_CDECL ScriptConfig(plugin_api::ScriptInterpreter*, void* context, plugin_api::ScriptArgument* arguments,
                               int argumentCount) noexcept {
    // A call with fewer than five arguments, or without a context, changes no setting.
    if (context == nullptr || arguments == nullptr || argumentCount < 5) return;
    TetrafoldSettings& s = SettingsOf(static_cast<plugin_api::FilterContext*>(context));
    // Values are stored as given, with no range checks. Describe falls back to
    // kUnknownTransformName, and RenderFrame copies the source when interpolation or transform is
    // outside its list.
    s.interpolation = arguments[0].AsInt();
    s.transform = arguments[1].AsInt();
    s.forceCropping = arguments[2].AsInt();
    s.fillColour = SwapRedBlue(static_cast<uint32_t>(arguments[3].AsInt()));
    const char* text = arguments[4].AsString();
    // A null string keeps all sixteen corners, while the four settings above are already changed.
    if (text == nullptr) return;
    // The corner text is read from a 256-byte copy: characters beyond 255 are not read.
    char copy[256];
    std::strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    int32_t* const fields[16] = {&s.xD1, &s.xC1, &s.xA1, &s.xB1, &s.yD1, &s.yC1, &s.yA1, &s.yB1,
                                 &s.xD2, &s.xC2, &s.xA2, &s.xB2, &s.yD2, &s.yC2, &s.yA2, &s.yB2};
    const char* cursor = copy;
    for (int32_t* field : fields) {
        int32_t value;
        if (!ScanInteger(cursor, value)) break;  // the remaining corners keep their values
        *field = value;
    }
}

// The all-null entry ends the table.
const plugin_api::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iiiis"},
    {nullptr, nullptr, nullptr},
};

plugin_api::ScriptObject g_scriptObject = {nullptr, kScriptFunctions, nullptr, nullptr};

// The instance size given here is what the host allocates and hands back as instanceData for
// SettingsOf.
plugin_api::FilterDescriptor g_descriptor = {
    nullptr, nullptr, nullptr,
    "Tetrafold (v0.98)",
    "Map any quadrilateral to any quadrilateral",
    "The Tetrafold developers",
    nullptr,
    static_cast<int32_t>(sizeof(TetrafoldSettings)),
    &Init, nullptr, &Run, nullptr, FILTER_CONFIGURE(Configure), &Describe, &Start, &End,
    &g_scriptObject,
    &SaveScript,
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace tetrafold

FILTER_MODULE_ENTRY(tetrafold::g_descriptor, plugin_api::kDescriptorSizeV7, plugin_api::kInterfaceVersion7, platform::EndAllInstancePools)

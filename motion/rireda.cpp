// The Rireda filter: module entry, descriptor, callbacks, script function and save line.
#include "host/filter_module.h"
#include "motion/pipeline.h"
#include "motion/rireda_dialog.h"
#include "motion/settings.h"

namespace motion {

namespace {

// The descriptor asks for sizeof(MotionSettings) bytes of instance data, and every callback below
// reaches the settings through this cast.
MotionSettings& SettingsOf(const host::FilterContext* context) {
    return *static_cast<MotionSettings*>(context->instanceData);
}

int FILTER_CDECL Init(host::FilterContext* context, const host::HostFunctions*) noexcept {
    MotionSettings& s = SettingsOf(context);
    // Here and after each Config call, saved is set equal to current.
    s.current = DefaultParameters();
    s.saved = s.current;
    return 0;
}

// Fills both the start and the end slot of the descriptor; it has nothing to prepare or release
// and returns 0.
int FILTER_CDECL StartOrEnd(host::FilterContext*, const host::HostFunctions*) noexcept { return 0; }

int FILTER_CDECL Run(const host::FilterContext* context, const host::HostFunctions*) noexcept {
    try {
        // Draws the source into the destination with the current parameters, passing the number of
        // the current source frame.
        RenderFrame(SettingsOf(context).current, *context->source, *context->destination,
                    context->frameState->currentSourceFrame);
    } catch (...) {
        // Nothing in the pipeline throws; no exception may reach the host.
    }
    return 0;
}

// Sets the destination's width, height and row pitch from the current parameters before any frame
// is drawn into it, and returns 1.
long FILTER_CDECL Param(host::FilterContext* context, const host::HostFunctions*) noexcept {
    const MotionParameters& p = SettingsOf(context).current;
    host::FrameBitmap& destination = *context->destination;
    destination.width = p.outputWidth;
    destination.height = p.outputHeight;
    destination.pitch = OutputPitch(p.outputWidth);
    return 1;
}

void FILTER_CDECL Describe(host::FilterContext* context, const host::HostFunctions*, char* text) noexcept {
    FormatDescription(SettingsOf(context).current, text);
}

bool FILTER_CDECL SaveScript(host::FilterContext* context, const host::HostFunctions*, char* buffer,
                             int length) noexcept {
    // Writes the current settings as a Config line into a buffer of at most length characters.
    FormatSaveLine(SettingsOf(context).current, buffer, length);
    return true;
}

void FILTER_CDECL ScriptConfig(host::ScriptInterpreter*, void* context, host::ScriptArgument* arguments,
                               int) noexcept {
    MotionSettings& s = SettingsOf(static_cast<host::FilterContext*>(context));
    int32_t values[kScriptArgumentCount];
    // Reads the first kScriptArgumentCount arguments as integers, in order, and leaves their
    // meaning to ApplyScriptArguments.
    for (int i = 0; i < kScriptArgumentCount; ++i) values[i] = arguments[i].AsInt();
    ApplyScriptArguments(values, s.current);
    // Settings applied by a script also become the saved settings.
    s.saved = s.current;
}

// The table is closed by an all-null entry.
const host::ScriptFunction kScriptFunctions[] = {
    {&ScriptConfig, "Config", "0iiiiiiiiiiiii"},
    {nullptr, nullptr, nullptr},
};
host::ScriptObject g_scriptObject{nullptr, kScriptFunctions, nullptr, nullptr};

// Each field sits in the slot order of host::FilterDescriptor; on builds other than Windows,
// FILTER_CONFIGURE leaves the Configure slot null.
host::FilterDescriptor g_descriptor{
    nullptr, nullptr, nullptr,
    "Rireda",
    "Allows pans, zooms, and rotations to be applied to the video",
    "The Rireda developers",
    nullptr,
    sizeof(MotionSettings),
    &Init,
    nullptr,  // deinit
    &Run,
    &Param,
    FILTER_CONFIGURE(Configure),
    &Describe,
    &StartOrEnd,
    &StartOrEnd,
    &g_scriptObject,
    &SaveScript,
    {},
};

}  // namespace
}  // namespace motion

// Exports the descriptor with the version-8 descriptor size and interface version.
FILTER_MODULE_ENTRY(motion::g_descriptor, host::kDescriptorSizeV8, host::kInterfaceVersion8)

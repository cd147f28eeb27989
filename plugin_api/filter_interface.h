// The host's filter interface: the records the host hands to a plug-in, the
// callbacks a plug-in registers, the preview control and the script types.
// Every record is a flat sequence of 32-bit words on the 32-bit Windows build, in the
// host's field order; on x86-64 (64-bit Windows and Linux alike) pointers take 8 bytes
// and everything else keeps its size (no `long`, which is 4 bytes on Windows and 8 on
// Linux). The static_asserts at the end pin both layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define FILTER_CDECL __cdecl
#define FILTER_EXPORT extern "C" __declspec(dllexport)
#else
#define FILTER_CDECL
#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace plugin_api {

struct FilterDescriptor;
struct FilterContext;
struct HostFunctions;
struct ScriptArgument;

/// Interface versions: 7 registers the descriptor up to saveScript, 8 the whole one
/// (72 and 88 bytes in 32-bit processes, 144 and 176 in 64-bit ones).
constexpr int kInterfaceVersion7 = 7;
constexpr int kInterfaceVersion8 = 8;
constexpr int kLowestInterfaceVersion = 4;

/// Opaque window and interpreter handles; the host owns what they name.
using WindowHandle = void*;
struct ScriptInterpreter;

/// The host's record of a loaded plug-in module.
struct FilterModule {
    FilterModule* next;
    FilterModule* previous;
    void* instanceHandle;  ///< the plug-in's own module handle (dialog resources live there)
    void* reserved[3];
};

/// A bitmap the host owns. The first row in memory is the bottom picture row.
struct FrameBitmap {
    void* header;
    uint32_t* data;
    void* palette;
    int32_t depth;   ///< bits per pixel, always 32 here
    int32_t width;
    int32_t height;
    int32_t pitch;   ///< bytes from one memory row to the next
    int32_t modulo;  ///< pitch - 4 * width
    int32_t reserved[4];
};

/// Per-frame information; only the frame number is read by the plug-ins.
struct FrameState {
    int32_t reserved0;
    int32_t reserved1;
    int32_t currentSourceFrame;
    int32_t reserved3;
    int32_t reserved4;
    int32_t reserved5;
};

/// The host's preview window, as a table of virtual slots. Slot numbers are
/// fixed by the host; the slots the plug-ins do not use keep their places.
class PreviewControl {
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual bool TogglePreview(WindowHandle dialog) = 0;      // slot 3
    virtual void Reserved4() = 0;
    virtual void RefreshPreview() = 0;                        // slot 5
    virtual void RebuildPreview() = 0;                        // slot 6
    virtual void TearDownPreview() = 0;                       // slot 7
    virtual void AttachPreviewButton(WindowHandle button) = 0;  // slot 8
    virtual void ClosePreview() = 0;                          // slot 9
protected:
    ~PreviewControl() = default;  // never deleted through this interface
};

/// What a callback sees of one filter instance.
struct FilterContext {
    FilterDescriptor* descriptor;
    void* instanceData;
    FrameBitmap* destination;
    FrameBitmap* source;
    void* reserved[6];
    FrameState* frameState;
    PreviewControl* preview;
};

/// Argument types of a script call.
enum ScriptArgumentType : int32_t {
    kScriptVoid = 0,
    kScriptInteger = 1,
    kScriptString = 2,
};

/// One argument of a replayed "Config" line.
struct ScriptArgument {
    int32_t type;
    void* owner;
    union {
        int32_t integer;
        char** string;  ///< refers to the string's pointer
    } value;
    int32_t reserved;

    int32_t AsInt() const noexcept { return value.integer; }
    const char* AsString() const noexcept { return value.string ? *value.string : nullptr; }
};

using ScriptHandler = void(FILTER_CDECL*)(ScriptInterpreter* interpreter, void* context,
                                          ScriptArgument* arguments, int argumentCount);

/// An entry of a filter's script function table; the table ends with an all-empty entry.
struct ScriptFunction {
    ScriptHandler handler;
    const char* name;
    const char* signature;  ///< '0' (no result), then 'i' or 's' per argument
};

struct ScriptObject {
    void* reserved0;
    const ScriptFunction* functions;
    void* reserved2;
    void* reserved3;
};

using InitCallback = int(FILTER_CDECL*)(FilterContext*, const HostFunctions*);
using DeinitCallback = void(FILTER_CDECL*)(FilterContext*, const HostFunctions*);
using RunCallback = int(FILTER_CDECL*)(const FilterContext*, const HostFunctions*);
using ParamCallback = int32_t(FILTER_CDECL*)(FilterContext*, const HostFunctions*);
using ConfigureCallback = int(FILTER_CDECL*)(FilterContext*, const HostFunctions*, WindowHandle parent);
using DescribeCallback = void(FILTER_CDECL*)(FilterContext*, const HostFunctions*, char* text);
using StartCallback = int(FILTER_CDECL*)(FilterContext*, const HostFunctions*);
using EndCallback = int(FILTER_CDECL*)(FilterContext*, const HostFunctions*);
using SaveScriptCallback = bool(FILTER_CDECL*)(FilterContext*, const HostFunctions*, char* buffer, int length);

/// The record a plug-in registers. Versions before 8 end after saveScript.
struct FilterDescriptor {
    FilterDescriptor* next;
    FilterDescriptor* previous;
    FilterModule* module;
    const char* name;
    const char* description;
    const char* maker;
    void* privateData;
    int32_t instanceDataSize;
    InitCallback init;
    DeinitCallback deinit;
    RunCallback run;
    ParamCallback param;
    ConfigureCallback configure;
    DescribeCallback describe;
    StartCallback start;
    EndCallback end;
    ScriptObject* scriptObject;
    SaveScriptCallback saveScript;
    void* version8Slots[4];  ///< present from interface version 8 on; left empty
};

/// Functions the host offers to a module while it registers.
struct HostFunctions {
    FilterDescriptor*(FILTER_CDECL* RegisterFilter)(FilterModule* module, FilterDescriptor* descriptor,
                                                   int descriptorSize);
    void(FILTER_CDECL* UnregisterFilter)(FilterDescriptor* handle);
    void* reserved[6];
};

constexpr int kDescriptorSizeV7 = static_cast<int>(offsetof(FilterDescriptor, version8Slots));
constexpr int kDescriptorSizeV8 = static_cast<int>(sizeof(FilterDescriptor));

using ModuleInitFunction = int(FILTER_CDECL*)(FilterModule* module, const HostFunctions* functions,
                                              int* version, int* lowestVersion);
using ModuleDeinitFunction = void(FILTER_CDECL*)(FilterModule* module, const HostFunctions* functions);

constexpr const char* kModuleInitName = "VirtualdubFilterModuleInit2";
constexpr const char* kModuleDeinitName = "VirtualdubFilterModuleDeinit";

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(FrameBitmap) == 48, "FrameBitmap is twelve words");
static_assert(offsetof(FrameBitmap, data) == 4 && offsetof(FrameBitmap, depth) == 12 &&
              offsetof(FrameBitmap, width) == 16 && offsetof(FrameBitmap, height) == 20 &&
              offsetof(FrameBitmap, pitch) == 24 && offsetof(FrameBitmap, modulo) == 28);
static_assert(offsetof(FrameState, currentSourceFrame) == 8);
static_assert(offsetof(FilterContext, instanceData) == 4 && offsetof(FilterContext, destination) == 8 &&
              offsetof(FilterContext, source) == 12 && offsetof(FilterContext, frameState) == 40 &&
              offsetof(FilterContext, preview) == 44);
static_assert(offsetof(FilterModule, instanceHandle) == 8);
static_assert(sizeof(ScriptArgument) == 16 && offsetof(ScriptArgument, value) == 8);
static_assert(sizeof(ScriptFunction) == 12 && sizeof(ScriptObject) == 16 &&
              offsetof(ScriptObject, functions) == 4);
static_assert(offsetof(FilterDescriptor, instanceDataSize) == 28 && offsetof(FilterDescriptor, init) == 32 &&
              offsetof(FilterDescriptor, saveScript) == 68);
static_assert(offsetof(HostFunctions, UnregisterFilter) == 4);
static_assert(kDescriptorSizeV7 == 72 && kDescriptorSizeV8 == 88);
#elif defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(FrameBitmap) == 64, "three pointers, nine words");
static_assert(offsetof(FrameBitmap, data) == 8 && offsetof(FrameBitmap, depth) == 24 &&
              offsetof(FrameBitmap, width) == 28 && offsetof(FrameBitmap, height) == 32 &&
              offsetof(FrameBitmap, pitch) == 36 && offsetof(FrameBitmap, modulo) == 40);
static_assert(sizeof(FrameState) == 24 && offsetof(FrameState, currentSourceFrame) == 8);
static_assert(offsetof(FilterContext, instanceData) == 8 && offsetof(FilterContext, destination) == 16 &&
              offsetof(FilterContext, source) == 24 && offsetof(FilterContext, frameState) == 80 &&
              offsetof(FilterContext, preview) == 88);
static_assert(offsetof(FilterModule, instanceHandle) == 16);
static_assert(sizeof(ScriptArgument) == 32 && offsetof(ScriptArgument, value) == 16);
static_assert(sizeof(ScriptFunction) == 24 && sizeof(ScriptObject) == 32 &&
              offsetof(ScriptObject, functions) == 8);
static_assert(offsetof(FilterDescriptor, instanceDataSize) == 56 && offsetof(FilterDescriptor, init) == 64 &&
              offsetof(FilterDescriptor, saveScript) == 136);
static_assert(kDescriptorSizeV7 == 144 && kDescriptorSizeV8 == 176);
static_assert(offsetof(HostFunctions, UnregisterFilter) == 8);
#endif

}  // namespace plugin_api

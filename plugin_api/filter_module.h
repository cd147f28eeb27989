// The two exports every plug-in module has: register its one filter on load,
// hand the registration back on unload.
#pragma once

#include "filter_interface.h"

namespace plugin_api {

/// Registers `descriptor` with `descriptorSize` bytes; on success reports `version`
/// and the lowest accepted version. Returns 1 when the host refuses.
inline int RegisterModuleFilter(FilterModule* module, const HostFunctions* functions, FilterDescriptor* descriptor,
                                int descriptorSize, int version, FilterDescriptor** handle, int* versionOut,
                                int* lowestOut) noexcept {
    *handle = functions->RegisterFilter(module, descriptor, descriptorSize);
    if (*handle == nullptr) return 1;
    *versionOut = version;
    *lowestOut = kLowestInterfaceVersion;
    return 0;
}

}  // namespace plugin_api

/// Defines the module's two exports around one static descriptor; the exit export calls
/// `onExit()` first (the module's last chance to end threads before the host unloads it).
#define FILTER_MODULE_ENTRY(descriptor, descriptorSize, version, onExit)                                        \
    static ::plugin_api::FilterDescriptor* g_registrationHandle = nullptr;                                      \
    FILTER_EXPORT int FILTER_CDECL VirtualdubFilterModuleInit2(                                          \
        ::plugin_api::FilterModule* module, const ::plugin_api::HostFunctions* functions, int* versionOut,            \
        int* lowestOut) {                                                                                 \
        return ::plugin_api::RegisterModuleFilter(module, functions, &(descriptor), (descriptorSize), (version), \
                                            &g_registrationHandle, versionOut, lowestOut);                \
    }                                                                                                     \
    FILTER_EXPORT void FILTER_CDECL VirtualdubFilterModuleDeinit(::plugin_api::FilterModule*,                  \
                                                                 const ::plugin_api::HostFunctions* functions) { \
        onExit();                                                                                         \
        functions->UnregisterFilter(g_registrationHandle);                                                \
    }

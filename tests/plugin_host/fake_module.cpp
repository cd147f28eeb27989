// A module that registers nothing and reports the interface versions it is built with,
// for the loader's refusal paths. FAKE_VERSION and FAKE_LOWEST come from the build.
#include "plugin_api/filter_interface.h"

FILTER_EXPORT int FILTER_CDECL VirtualdubFilterModuleInit2(plugin_api::FilterModule*, const plugin_api::HostFunctions*,
                                                           int* version, int* lowestVersion) {
    *version = FAKE_VERSION;
    *lowestVersion = FAKE_LOWEST;
    return 0;
}

FILTER_EXPORT void FILTER_CDECL VirtualdubFilterModuleDeinit(plugin_api::FilterModule*, const plugin_api::HostFunctions*) {}

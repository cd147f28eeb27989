/*
 * Calls the linked plug-in's module entry with host callbacks that only record the descriptor it
 * registers, and hands that descriptor to every caller. The function-local static in LinkedFilter
 * makes registration happen once, on first use. If Register throws, the static stays uninitialised
 * and the next call tries again.
 */
#include "frei0r/linked_filter.h"

#include <stdexcept>

extern "C" int FILTER_CDECL VirtualdubFilterModuleInit2(plugin_api::FilterModule* module,
                                                        const plugin_api::HostFunctions* functions, int* version,
                                                        int* lowestVersion);

namespace frei0r_module {
namespace {

plugin_api::FilterDescriptor* g_registered = nullptr;  // written only inside the one-time registration

// If the entry registers more than once, the last descriptor is the one kept. It is returned
// unchanged as the handle the plug-in sees.
plugin_api::FilterDescriptor* FILTER_CDECL KeepRegistration(plugin_api::FilterModule*, plugin_api::FilterDescriptor* descriptor, int) {
    g_registered = descriptor;
    return descriptor;
}
void FILTER_CDECL NoUnregistration(plugin_api::FilterDescriptor*) {}

const plugin_api::FilterDescriptor& Register() {
    static plugin_api::FilterModule module{};
    const plugin_api::HostFunctions functions{&KeepRegistration, &NoUnregistration, {}};
    int version = 0;
    int lowestVersion = 0;
    // The version numbers the entry writes back are not checked. Only a nonzero result or no
    // registration counts as failure.
    if (VirtualdubFilterModuleInit2(&module, &functions, &version, &lowestVersion) != 0 || g_registered == nullptr)
        throw std::logic_error("the linked plug-in registered no filter");
    return *g_registered;
}

}  // namespace

const plugin_api::FilterDescriptor& LinkedFilter() {
    static const plugin_api::FilterDescriptor& descriptor = Register();
    return descriptor;
}

}  // namespace frei0r_module

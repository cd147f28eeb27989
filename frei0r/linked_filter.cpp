#include "frei0r/linked_filter.h"

#include <stdexcept>

extern "C" int FILTER_CDECL VirtualdubFilterModuleInit2(host::FilterModule* module,
                                                        const host::HostFunctions* functions, int* version,
                                                        int* lowestVersion);

namespace frei0r_module {
namespace {

host::FilterDescriptor* g_registered = nullptr;  // written only inside the one-time registration

host::FilterDescriptor* FILTER_CDECL KeepRegistration(host::FilterModule*, host::FilterDescriptor* descriptor, int) {
    g_registered = descriptor;
    return descriptor;
}
void FILTER_CDECL NoUnregistration(host::FilterDescriptor*) {}

const host::FilterDescriptor& Register() {
    static host::FilterModule module{};
    const host::HostFunctions functions{&KeepRegistration, &NoUnregistration, {}};
    int version = 0;
    int lowestVersion = 0;
    if (VirtualdubFilterModuleInit2(&module, &functions, &version, &lowestVersion) != 0 || g_registered == nullptr)
        throw std::logic_error("the linked plug-in registered no filter");
    return *g_registered;
}

}  // namespace

const host::FilterDescriptor& LinkedFilter() {
    static const host::FilterDescriptor& descriptor = Register();
    return descriptor;
}

}  // namespace frei0r_module

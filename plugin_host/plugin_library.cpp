/*
 * Loads a filter plug-in through the platform loader, runs its init entry with a table of host
 * callbacks, and keeps the descriptors that the plug-in registers during that call. The
 * registration callbacks carry no user pointer, so the constructor points a thread-local slot at
 * its own filter list for the length of init and clears it afterwards. Any registration outside
 * that window is refused. After init, the constructor checks the result, both version numbers and
 * that at least one filter registered; on a problem it calls deinit (only if init succeeded),
 * unloads the module and throws. FindPlugin maps short names to plug-in files in a folder.
 */
#include "plugin_host/plugin_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "plugin_host/system/dynamic_library.h"
#include "plugin_host/system/file_names.h"

namespace plugin_host {
namespace {

// The newest interface version this host offers; a plug-in whose lowest accepted version is above
// it is rejected.
constexpr int kHostVersion = plugin_api::kInterfaceVersion8;

// Registration goes through plain callbacks with no user pointer, so the
// library being initialised is found through this slot (loading is not concurrent).
thread_local std::vector<RegisteredFilter>* t_registering = nullptr;

plugin_api::FilterDescriptor* FILTER_CDECL RegisterFilter(plugin_api::FilterModule* module, plugin_api::FilterDescriptor* descriptor,
                                                    int descriptorSize) {
    // Outside a constructor's init call the slot is null, so a registration at any other time is
    // refused and nothing is stored.
    if (t_registering == nullptr || descriptor == nullptr) return nullptr;
    // The descriptor is stamped with its module, and the plug-in's own pointer is what gets stored
    // in the list.
    descriptor->module = module;
    t_registering->push_back({descriptor, descriptorSize});
    return descriptor;
}

// Does nothing; registered descriptors stay in the library's list until the PluginLibrary is
// destroyed.
void FILTER_CDECL UnregisterFilter(plugin_api::FilterDescriptor*) {}

// Backs InitWithRefusingHost: every registration is refused, so a test can see how a module's init
// reacts.
plugin_api::FilterDescriptor* FILTER_CDECL RefuseFilter(plugin_api::FilterModule*, plugin_api::FilterDescriptor*, int) {
    return nullptr;
}

// The trailing braces value-initialise the table's remaining member.
const plugin_api::HostFunctions kHostFunctions{&RegisterFilter, &UnregisterFilter, {}};
const plugin_api::HostFunctions kRefusingHostFunctions{&RefuseFilter, &UnregisterFilter, {}};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    std::string error;
    handle_ = OpenLibrary(path, &error);
    // The message joins the path with the loader's own reason.
    if (handle_ == nullptr) throw std::runtime_error(path + ": " + error);
    auto init = reinterpret_cast<plugin_api::ModuleInitFunction>(FindSymbol(handle_, plugin_api::kModuleInitName));
    // Both entry points are required before init runs, because the failure path and the destructor
    // look up and call deinit without checking it.
    if (init == nullptr || FindSymbol(handle_, plugin_api::kModuleDeinitName) == nullptr) {
        CloseLibrary(handle_);
        throw std::runtime_error(path + ": not a filter plug-in (no " + plugin_api::kModuleInitName + ")");
    }
    module_.instanceHandle = handle_;
    // The slot must be set before init and cleared right after it, so that RegisterFilter appends
    // to this library's list and nowhere else.
    t_registering = &filters_;
    const int result = init(&module_, &kHostFunctions, &version_, &lowestVersion_);
    t_registering = nullptr;
    std::string problem;
    if (result != 0)
        problem = "the plug-in's initialisation failed";
    else if (lowestVersion_ > kHostVersion)
        problem = "the plug-in needs host interface version " + std::to_string(lowestVersion_) +
                  " or later; this host has version " + std::to_string(kHostVersion);
    else if (version_ < plugin_api::kLowestInterfaceVersion)
        problem = "the plug-in was built for host interface version " + std::to_string(version_) +
                  "; this host accepts " + std::to_string(plugin_api::kLowestInterfaceVersion) + " to " +
                  std::to_string(kHostVersion);
    else if (filters_.empty())
        problem = "the plug-in registered no filter";
    if (!problem.empty()) {
        // Deinit is paired only with an init that reported success; a failed init is simply
        // unloaded.
        if (result == 0) {
            auto deinit = reinterpret_cast<plugin_api::ModuleDeinitFunction>(FindSymbol(handle_, plugin_api::kModuleDeinitName));
            deinit(&module_, &kHostFunctions);
        }
        CloseLibrary(handle_);
        throw std::runtime_error(path + ": " + problem);
    }
}

PluginLibrary::~PluginLibrary() {
    // Looked up again rather than stored; the constructor has already checked that the symbol
    // exists.
    auto deinit = reinterpret_cast<plugin_api::ModuleDeinitFunction>(FindSymbol(handle_, plugin_api::kModuleDeinitName));
    deinit(&module_, &kHostFunctions);
    CloseLibrary(handle_);
}

PluginLibrary::RefusedInit PluginLibrary::InitWithRefusingHost(const std::string& path) {
    std::string error;
    void* library = OpenLibrary(path, &error);
    if (library == nullptr) throw std::runtime_error(path + ": " + error);
    auto init = reinterpret_cast<plugin_api::ModuleInitFunction>(FindSymbol(library, plugin_api::kModuleInitName));
    plugin_api::FilterModule module{};
    // Each field starts at -1, so a module without an init entry comes back as {-1, -1, -1}.
    RefusedInit outcome{-1, -1, -1};
    if (init) outcome.result = init(&module, &kRefusingHostFunctions, &outcome.version, &outcome.lowestVersion);
    CloseLibrary(library);
    return outcome;
}

std::string FindPlugin(const std::string& nameOrPath, const std::string& folder) {
    // Any slash, backslash or dot makes the argument a path, so "calmora.vdf" is checked as given
    // while "Calmora" is looked up in the table.
    const bool isPath = nameOrPath.find_first_of("/\\.") != std::string::npos;
    if (isPath) return NamedFileOpens(nameOrPath) ? nameOrPath : "";
    struct Name {
        const char* name;
        const char* deliverable;
    };
    static const Name kNames[] = {{"motion", "motion"},     {"rireda", "motion"},     {"zudevararirer", "Zudevararirer"},
                                  {"tetrafold", "Zudevararirer"}, {"calmora", "Calmora"}, {"tonvista", "Tonvista"}};
    std::string file = nameOrPath;
    // The comparison lowercases the argument, so any capitalisation matches; an unmatched name is
    // used unchanged as the file name.
    for (const Name& n : kNames)
        if (n.name == Lower(nameOrPath)) file = n.deliverable;
    // For example, "Rireda" becomes "motion", giving folder + "/motion.so" on POSIX or folder +
    // "/motion.vdf" on Windows.
    const std::string path = folder + "/" + file + kPluginSuffix;
    return NamedFileOpens(path) ? path : "";
}

}  // namespace plugin_host

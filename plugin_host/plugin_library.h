// Loads a plug-in module through the platform loader and keeps what it registered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace plugin_host {

struct RegisteredFilter {
    plugin_api::FilterDescriptor* descriptor;
    int descriptorSize;
};

class PluginLibrary {
public:
    /// Loads `path`, calls the module entry with our host functions. Throws
    /// std::runtime_error with a readable message when the file cannot be loaded,
    /// lacks an entry point, reports an unsupported interface version or registers nothing.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();  ///< calls the module's deinit, then unloads it
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    int version() const { return version_; }
    int lowestVersion() const { return lowestVersion_; }
    const std::vector<RegisteredFilter>& filters() const { return filters_; }
    /// The one filter the plug-in registered (every plug-in here registers exactly one).
    const plugin_api::FilterDescriptor& filter() const { return *filters_.front().descriptor; }

    /// What the module entry of `path` does when the host refuses its registration:
    /// its result and the version values (which start at -1). For tests.
    struct RefusedInit {
        int result;
        int version;
        int lowestVersion;
    };
    static RefusedInit InitWithRefusingHost(const std::string& path);

private:
    std::string path_;
    void* handle_ = nullptr;
    plugin_api::FilterModule module_{};
    int version_ = 0;
    int lowestVersion_ = 0;
    std::vector<RegisteredFilter> filters_;
};

/// Where a plug-in named by its deliverable or filter name (case-insensitive: "motion",
/// "Calmora", "Rireda", "Tetrafold", ...)
/// lives in `folder`, or "" when there is no such file. Names with a path separator or an
/// extension are taken as paths.
std::string FindPlugin(const std::string& nameOrPath, const std::string& folder);

}  // namespace plugin_host

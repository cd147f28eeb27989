// Where the tests find the built plug-ins (the build passes the folder in).
#pragma once

#include <string>

inline std::string PluginPath(const std::string& deliverable) {
    return std::string(FILTERS_PLUGIN_DIR) + "/" + deliverable + FILTERS_PLUGIN_SUFFIX;
}

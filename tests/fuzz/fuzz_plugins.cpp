/*
 * Loads each plug-in library on its first request and keeps it for the rest of the process, and
 * writes a call line for a filter's first script function from that function's signature.
 */
#include "fuzz_plugins.h"

#include <memory>

#include "plugin_host/plugin_library.h"

namespace fuzz {

const plugin_api::FilterDescriptor& Plugin(int index) {
    static const char* const kDeliverables[kPluginCount] = {"Calmora", "Tonvista", "Zudevararirer", "motion"};
    static std::unique_ptr<plugin_host::PluginLibrary> libraries[kPluginCount];
    // A reference into the static array, so the library made below stays cached for later calls
    // with this index.
    std::unique_ptr<plugin_host::PluginLibrary>& library = libraries[index];
    if (!library) {
        const std::string path = std::string(FILTERS_PLUGIN_DIR) + "/" + kDeliverables[index] + ".so";
        library = std::make_unique<plugin_host::PluginLibrary>(path);
    }
    return library->filter();
}

std::string ConfigLine(const plugin_api::FilterDescriptor& filter, const int32_t* values, int count, const std::string& text) {
    const plugin_api::ScriptFunction& function = filter.scriptObject->functions[0];
    std::string line = std::string(function.name) + "(";
    // Each remaining character yields one argument: 's' takes the quoted text, any other the next
    // value, so signature "viis" gives name(v0, v1, "text").
    const char* types = function.signature + 1;  // after the result type
    int next = 0;
    for (int i = 0; types[i] != '\0'; ++i) {
        if (i > 0) line += ", ";
        if (types[i] == 's') {
            line += "\"" + text + "\"";
        } else {
            // Only non-string arguments consume values; those past count become 0.
            line += std::to_string(next < count ? values[next] : 0);
            ++next;
        }
    }
    return line + ")";
}

}  // namespace fuzz

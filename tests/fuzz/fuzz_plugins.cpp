#include "fuzz_plugins.h"

#include <memory>

#include "runner/plugins/plugin_library.h"

namespace fuzz {

const host::FilterDescriptor& Plugin(int index) {
    static const char* const kDeliverables[kPluginCount] = {"Calmora", "Tonvista", "Zudevararirer", "motion"};
    static std::unique_ptr<runner::PluginLibrary> libraries[kPluginCount];
    std::unique_ptr<runner::PluginLibrary>& library = libraries[index];
    if (!library) {
        const std::string path = std::string(FILTERS_PLUGIN_DIR) + "/" + kDeliverables[index] + ".so";
        library = std::make_unique<runner::PluginLibrary>(path);
    }
    return library->filter();
}

std::string ConfigLine(const host::FilterDescriptor& filter, const int32_t* values, int count, const std::string& text) {
    const host::ScriptFunction& function = filter.scriptObject->functions[0];
    std::string line = std::string(function.name) + "(";
    const char* types = function.signature + 1;  // after the result type
    int next = 0;
    for (int i = 0; types[i] != '\0'; ++i) {
        if (i > 0) line += ", ";
        if (types[i] == 's') {
            line += "\"" + text + "\"";
        } else {
            line += std::to_string(next < count ? values[next] : 0);
            ++next;
        }
    }
    return line + ")";
}

}  // namespace fuzz

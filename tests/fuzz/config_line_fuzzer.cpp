// Any text as a "Config" line of a script: parsed, replayed into a real plug-in through the
// loader (as filterhost -c does), then described and saved; the saved line must replay to
// the same saved line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_plugins.h"
#include "plugin_host/filter_instance.h"
#include "plugin_host/script_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const plugin_api::FilterDescriptor& filter = fuzz::Plugin(data[0] % fuzz::kPluginCount);
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    plugin_host::FilterInstance instance(filter, 320, 240);
    try {
        instance.Configure(line);
    } catch (const plugin_host::ScriptError&) {
        return 0;  // refused with a message: what the host shows the user
    }
    instance.Describe();
    const std::string saved = instance.SaveScript();
    if (saved.empty()) fuzz::Fail("an accepted line saves nothing: " + line);

    plugin_host::FilterInstance replayed(filter, 320, 240);
    try {
        replayed.Configure(saved);
    } catch (const plugin_host::ScriptError& error) {
        fuzz::Fail("the saved line " + saved + " is refused: " + error.what());
    }
    if (replayed.SaveScript() != saved)
        fuzz::Fail("the saved line " + saved + " replays as " + replayed.SaveScript());
    replayed.Describe();
    return 0;
}

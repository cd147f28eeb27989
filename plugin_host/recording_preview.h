// A PreviewControl that renders nothing and records every call, for dialog tests.
#pragma once

#include <string>
#include <vector>

#include "plugin_api/filter_interface.h"

namespace plugin_host {

// Each override appends its name to calls, along with the window handle where one is passed; the
// reserved slots are recorded as "Slot0" to "Slot4".
class RecordingPreview final : public plugin_api::PreviewControl {
public:
    struct Call {
        std::string name;
        plugin_api::WindowHandle window = nullptr;
    };
    std::vector<Call> calls;
    bool shown = false;

    void Reserved0() override { calls.push_back({"Slot0"}); }
    void Reserved1() override { calls.push_back({"Slot1"}); }
    void Reserved2() override { calls.push_back({"Slot2"}); }
    // Flips shown and returns the new state, so the first toggle returns true and the second
    // returns false.
    bool TogglePreview(plugin_api::WindowHandle dialog) override {
        calls.push_back({"TogglePreview", dialog});
        shown = !shown;
        return shown;
    }
    void Reserved4() override { calls.push_back({"Slot4"}); }
    void RefreshPreview() override { calls.push_back({"RefreshPreview"}); }
    void RebuildPreview() override { calls.push_back({"RebuildPreview"}); }
    void TearDownPreview() override { calls.push_back({"TearDownPreview"}); }
    void AttachPreviewButton(plugin_api::WindowHandle button) override { calls.push_back({"AttachPreviewButton", button}); }
    void ClosePreview() override { calls.push_back({"ClosePreview"}); }

    // Counts the recorded calls with exactly this name; after two refreshes,
    // Count("RefreshPreview") gives 2.
    int Count(const std::string& name) const {
        int n = 0;
        for (const Call& c : calls) n += c.name == name;
        return n;
    }
};

}  // namespace plugin_host

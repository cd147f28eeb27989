// A filter's failed Init, Start or Run stops the work with the filter's name, never passes silently.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "plugin_host/filter_chain.h"

namespace plugin_host {
namespace {

// The message of what `action` throws, or "" when it throws nothing.
template <typename Action>
std::string FailureOf(Action action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(FilterResults, FailedInitStartAndRunNameTheFilter) {
    const std::string initFailure = FailureOf([] { FilterChain chain({{FAILING_INIT_PLUGIN, {}}}, 8, 8); });
    EXPECT_EQ(initFailure, "Frame stamp: Init failed (returned 7)");

    // The first filter starts, the second fails: the chain is left ended, and can end again.
    FilterChain starting({{STAMP_PLUGIN, {}}, {STAMP_PLUGIN, {"Config(0, 1, 1)"}}}, 8, 8);
    EXPECT_EQ(FailureOf([&] { starting.Start(); }), "Frame stamp: Start failed (returned 7)");

    FilterChain running({{STAMP_PLUGIN, {"Config(0, 1, 2)"}}}, 8, 8);
    running.Start();
    const Frame input(8, 8);
    EXPECT_EQ(FailureOf([&] { running.Process(input, 0); }), "Frame stamp: Run failed");
    running.End();
}

}  // namespace
}  // namespace plugin_host

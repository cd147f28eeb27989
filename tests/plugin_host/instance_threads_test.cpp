// A filter instance's threads, seen from the host: none while the library loads, made by
// the first frame that wants them, kept for the frames after, ended by the run's End (or,
// for a filter without one, by the module's exit), and started again by the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include "plugin_host/filter_instance.h"
#include "plugin_host/frame.h"
#include "plugin_host/plugin_library.h"
#include "support/plugin_paths.h"

namespace {

constexpr int kThreads = 3;  // the caller and two more

int ProcessThreads() {
    int count = 0;
#if defined(_WIN32)
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
#else
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
#endif
    return count;
}

// A thread that was joined may still be listed for a moment.
int ThreadsSettledAt(int expected) {
    int count = ProcessThreads();
    for (int i = 0; i < 100 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ProcessThreads();
    }
    return count;
}

class InstanceThreads : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        // The plug-ins read FILTERS_THREADS once, at their first frame. An environment that
        // holds them to one thread (32-bit Windows under emulation) is respected.
        const char* set = std::getenv("FILTERS_THREADS");
        if (set != nullptr && std::string(set) == "1") return;
#if defined(_WIN32)
        _putenv_s("FILTERS_THREADS", "3");
#else
        setenv("FILTERS_THREADS", "3", 1);
#endif
    }
};

TEST_P(InstanceThreads, ConcurrentFromTheFirstFrameToTheEndOfTheRun) {
    const char* held = std::getenv("FILTERS_THREADS");
    if (held != nullptr && std::string(held) == "1") GTEST_SKIP() << "FILTERS_THREADS=1 in this environment";
    const int before = ProcessThreads();
    {
        plugin_host::PluginLibrary library(PluginPath(GetParam()));
        EXPECT_EQ(ProcessThreads(), before) << "loading started a thread";
        plugin_host::FilterInstance instance(library.filter(), 640, 480);
        const plugin_host::FilterInstance::Size size = instance.Prepare(640, 480);
        plugin_host::Frame source(640, 480), destination(size.width, size.height, size.pitch);
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(instance.Start(), 0);
            for (int frame = 0; frame < 3; ++frame) {
                ASSERT_EQ(instance.Run(source, destination, frame), 0);
                EXPECT_EQ(ProcessThreads(), before + kThreads - 1) << "run " << run << ", frame " << frame;
            }
            ASSERT_EQ(instance.End(), 0);
            const bool hasEnd = library.filter().end != nullptr;
            // Without an End the threads wait for the next frame (or end when idle).
            EXPECT_EQ(ThreadsSettledAt(hasEnd ? before : before + kThreads - 1),
                      hasEnd ? before : before + kThreads - 1)
                << "after run " << run;
        }
    }
    // The module's exit ends whatever is left before the library goes.
    EXPECT_EQ(ThreadsSettledAt(before), before);
}

INSTANTIATE_TEST_SUITE_P(Plugins, InstanceThreads, ::testing::Values("Calmora", "Zudevararirer", "Tonvista", "motion"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

#include "runner/signals.h"

#include <atomic>
#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace runner {
namespace {

constexpr int kHangUpSignal = 1, kInterruptSignal = 2, kTerminateSignal = 15;  // the POSIX numbers, also on Windows
// Written by handlers that may run on any thread, read by all: a lock-free atomic is
// safe in a handler and well defined across threads.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The first stop asked for is the one reported (the workers are sent SIGINT or SIGTERM again).
void Record(int stop) {
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, stop);
}

#if defined(_WIN32)
// Runs on a thread of its own: record the stop; the work notices between frames. When the
// console closes, or the user logs off or the system shuts down, Windows ends the process
// as soon as this returns: it waits, so that the work can clean up and exit first.
BOOL WINAPI RecordConsoleStop(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    Record(interrupt ? kInterruptSignal : kTerminateSignal);
    if (!interrupt) Sleep(4000);  // Windows allows about 5 s
    return TRUE;
}
#endif

extern "C" void RecordStop(int signal) {
#if defined(SIGHUP)
    if (signal == SIGHUP) return Record(kHangUpSignal);
#endif
    Record(signal == SIGINT ? kInterruptSignal : kTerminateSignal);
}

}  // namespace

void InstallStopSignals() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(RecordConsoleStop, TRUE);
    std::signal(SIGTERM, RecordStop);
#else
    // No SA_RESTART: a read or write blocked on a pipe returns EINTR, so the stop is seen at once.
    struct sigaction action {};
    action.sa_handler = RecordStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // the terminal closed: clean up as for SIGTERM
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int StopSignal() { return g_stopSignal; }

void ThrowIfStopped() {
    if (g_stopSignal != 0) throw Interrupted(g_stopSignal == kInterruptSignal ? "interrupted" : "terminated");
}

}  // namespace runner

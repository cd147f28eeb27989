#include "filterhost/system/signals.h"

#include <atomic>

#include "filterhost/system/stop_record.h"

namespace filterhost {
namespace {

// Written by handlers that may run on any thread, read by all: a lock-free atomic is
// safe in a handler and well defined across threads.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

// The first stop asked for is the one reported (the workers are sent SIGINT or SIGTERM again).
void RecordStop(int stop) {
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, stop);
}

int StopSignal() { return g_stopSignal; }

void ThrowIfStopped() {
    if (g_stopSignal != 0) throw Interrupted(g_stopSignal == kInterruptSignal ? "interrupted" : "terminated");
}

}  // namespace filterhost

#include "filterhost/system/signals.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "filterhost/system/stop_record.h"

namespace filterhost {
namespace {

extern "C" void RecordStopSignal(int signal) {
    if (signal == SIGHUP) return RecordStop(kHangUpSignal);
    RecordStop(signal == SIGINT ? kInterruptSignal : kTerminateSignal);
}

}  // namespace

void InstallStopSignals() {
    // No SA_RESTART: a read or write blocked on a pipe returns EINTR, so the stop is seen at once.
    struct sigaction action {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // the terminal closed: clean up as for SIGTERM
    std::signal(SIGPIPE, SIG_IGN);
}

void PassStopTo(std::thread& thread) {
    pthread_kill(thread.native_handle(), StopSignal() == kInterruptSignal ? SIGINT : SIGTERM);
}

}  // namespace filterhost

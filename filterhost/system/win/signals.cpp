#include "filterhost/system/signals.h"

#include <windows.h>

#include <csignal>

#include "filterhost/system/stop_record.h"

namespace filterhost {
namespace {

// Runs on a thread of its own: record the stop; the work notices between frames. When the
// console closes, or the user logs off or the system shuts down, Windows ends the process
// as soon as this returns: it waits, so that the work can clean up and exit first.
BOOL WINAPI RecordConsoleStop(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    RecordStop(interrupt ? kInterruptSignal : kTerminateSignal);
    if (!interrupt) Sleep(4000);  // Windows allows about 5 s
    return TRUE;
}

extern "C" void RecordStopSignal(int signal) { RecordStop(signal == SIGINT ? kInterruptSignal : kTerminateSignal); }

}  // namespace

void InstallStopSignals() {
    SetConsoleCtrlHandler(RecordConsoleStop, TRUE);
    std::signal(SIGTERM, RecordStopSignal);
}

// Workers check the stop between frames and pipe calls: there is no blocked call to break.
void PassStopTo(std::thread&) {}

}  // namespace filterhost

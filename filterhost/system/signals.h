// Ctrl-C (SIGINT), SIGTERM and SIGHUP (posix/signals.cpp; console events on Windows, win/signals.cpp): the handlers only record the signal; the work
// checks it, unwinds (ending ffmpeg children, removing temporary files) and exits 128 + signal.
#pragma once

#include <stdexcept>
#include <thread>

namespace filterhost {

class Interrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Installs the handlers (SetConsoleCtrlHandler on Windows). Also ignores SIGPIPE,
/// so writing to a closed pipe is a write error we report.
void InstallStopSignals();
/// 0, or the number of the first signal that asked us to stop (2 for Ctrl-C, 15 for SIGTERM,
/// 1 for SIGHUP; on Windows 2 for Ctrl-C or Ctrl-Break, 15 for a closing console, log-off or shutdown).
int StopSignal();
/// Throws Interrupted once a stop was asked for.
void ThrowIfStopped();
/// Makes a call of `thread` blocked in a read or write return, so that it sees the stop
/// (POSIX: the signal again, to that thread; Windows: nothing to do).
void PassStopTo(std::thread& thread);

}  // namespace filterhost

// For the platform's signal handlers only: records a stop by its POSIX number.
#pragma once

namespace filterhost {

constexpr int kHangUpSignal = 1, kInterruptSignal = 2, kTerminateSignal = 15;  // the POSIX numbers, also on Windows

/// Keeps the first stop asked for (safe in a signal handler, on any thread).
void RecordStop(int stop);

}  // namespace filterhost

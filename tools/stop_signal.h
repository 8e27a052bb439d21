#pragma once

#include "system_error.h"

namespace korvel::device {

// Ctrl+C (SIGINT), SIGTERM and SIGHUP ask the device to stop. The three signals stay blocked except
// inside WaitFor(), which unblocks them atomically while it waits (ppoll), so a stop request can
// never slip in between a check and a wait and leave the device asleep. Every wait in the device
// goes through WaitFor(), so a stop is seen at once.

// Blocks the signals and installs the handler. Call once, first. What failed, if anything.
platform::SystemError InstallStopSignals();

bool StopRequested();

// WaitFor's result when a stop was requested (before or during the wait).
inline constexpr int kStopped = -1;

// Waits up to timeoutMs for `events` on fd (fd < 0: only sleeps). Returns the poll revents,
// 0 on timeout, or kStopped.
int WaitFor(int fd, short events, int timeoutMs);

}  // namespace korvel::device

#include "stop_signal.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvel::device {
namespace {

volatile sig_atomic_t stopRequested = 0;
sigset_t waitMask;  // the mask in force during WaitFor: the stop signals let through

void OnStopSignal(int) {
    stopRequested = 1;
}

}  // namespace

platform::SystemError InstallStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stopSignals, sig);
    }
    if (sigprocmask(SIG_BLOCK, &stopSignals, &waitMask) != 0) {
        return {"cannot block signals", platform::LastSystemError()};
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigdelset(&waitMask, sig);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        if (sigaction(sig, &action, nullptr) != 0) {
            return {"cannot handle signals", platform::LastSystemError()};
        }
    }
    // A reader of our output that goes away must not kill the device before it cleans up.
    signal(SIGPIPE, SIG_IGN);
    return {};
}

bool StopRequested() {
    return stopRequested != 0;
}

int WaitFor(int fd, short events, int timeoutMs) {
    if (StopRequested()) {
        return kStopped;
    }
    pollfd entry{fd, events, 0};
    const timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    const int ready = ppoll(&entry, fd < 0 ? 0 : 1, &timeout, &waitMask);
    if (ready < 0) {
        if (errno != EINTR) {
            // Cannot happen with these arguments; stopping is the only safe answer.
            std::fprintf(stderr, "korvel-device: waiting failed: %s\n", std::strerror(errno));
            stopRequested = 1;
        }
        return StopRequested() ? kStopped : 0;
    }
    if (StopRequested()) {
        return kStopped;
    }
    return ready == 0 ? 0 : entry.revents;
}

}  // namespace korvel::device

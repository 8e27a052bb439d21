/*
 * Creates a pseudo-terminal pair and turns the master's poll results into connection state for the
 * modes. Open must succeed before the other calls: it makes the master non-blocking, names the
 * slave and puts it in raw mode. WaitFor, Read and WriteAll all feed NoteConnected, which logs
 * only when the state flips, and every wait goes through the stop-aware device::WaitFor.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "retry_posix.h"
#include "stop_signal.h"

namespace korvel::device {
namespace {

// How long to pause between looks while no terminal holds the port.
constexpr int kDisconnectedPauseMs = 50;

platform::SystemError Failed(std::string_view what) {
    return {what, platform::LastSystemError()};
}

}  // namespace

platform::SystemError PseudoTerminal::Open() {
    master_ = platform::UniqueFd(posix_openpt(O_RDWR | O_NOCTTY));
    const int master = master_.Get();
    if (!master_) {
        return Failed("cannot create a pseudo-terminal");
    }
    // Non-blocking, so Read and Write return EAGAIN instead of stalling the single loop.
    if (fcntl(master, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        return Failed("cannot set up the pseudo-terminal");
    }
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        return Failed("cannot unlock the pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        return Failed("cannot name the pseudo-terminal");
    }
    slavePath_ = name;

    // Open the slave once to make it raw, then let go of it: from then on the master shows a
    // hang-up until the terminal opens the port.
    const platform::UniqueFd slave(
        platform::RetryOnEintr([&] { return open(name, O_RDWR | O_NOCTTY | O_CLOEXEC); }));
    if (!slave) {
        return Failed("cannot open the pseudo-terminal's device");
    }
    termios settings{};
    if (tcgetattr(slave.Get(), &settings) != 0) {
        return Failed("cannot make the device raw");
    }
    cfmakeraw(&settings);
    // CLOCAL makes the line ignore modem control signals and CREAD turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    if (platform::RetryOnEintr([&] { return tcsetattr(slave.Get(), TCSANOW, &settings); }) != 0) {
        return Failed("cannot make the device raw");
    }
    return {};
}

PseudoTerminal::Wait PseudoTerminal::WaitFor(short events, int timeoutMs) {
    const int revents = device::WaitFor(master_.Get(), events, timeoutMs);
    if (revents == kStopped) {
        return Wait::kStopped;
    }
    if (revents == 0) {
        // No hang-up reported: someone holds the port.
        NoteConnected(true);
        return Wait::kTimeout;
    }
    // Bytes the terminal wrote before it closed the port can still be read.
    if ((events & POLLIN) != 0 && (revents & POLLIN) != 0) {
        NoteConnected((revents & POLLHUP) == 0);
        return Wait::kReady;
    }
    if ((revents & (POLLHUP | POLLERR)) != 0) {
        NoteConnected(false);
        // The pause keeps a caller that loops on kDisconnected from spinning; a stop during it
        // still comes back as kStopped.
        return device::WaitFor(-1, 0, kDisconnectedPauseMs) == kStopped ? Wait::kStopped
                                                                        : Wait::kDisconnected;
    }
    // Reached with write readiness, or other bits without hang-up or error, so someone holds the
    // port.
    NoteConnected(true);
    return Wait::kReady;
}

ssize_t PseudoTerminal::Read(std::span<char> buffer) {
    const ssize_t n =
        platform::RetryOnEintr([&] { return read(master_.Get(), buffer.data(), buffer.size()); });
    // EIO from the master means no program holds the slave; EAGAIN leaves the state alone.
    if (n < 0 && errno == EIO) {
        NoteConnected(false);
    }
    return n;
}

ssize_t PseudoTerminal::Write(std::span<const char> bytes) {
    return platform::RetryOnEintr([&] { return write(master_.Get(), bytes.data(), bytes.size()); });
}

bool PseudoTerminal::WriteAll(std::string_view bytes, std::uint64_t& sent) {
    while (!bytes.empty()) {
        switch (WaitFor(POLLOUT, 100)) {
            case Wait::kStopped:
            case Wait::kDisconnected:
                return false;
            case Wait::kTimeout:
                // A timeout means still connected but no room yet, so wait again.
                continue;
            case Wait::kReady:
                break;
        }
        const ssize_t n = Write(bytes);
        if (n < 0) {
            // Room was reported yet the write found none; try again after the next wait.
            if (errno == EAGAIN) {
                continue;
            }
            return false;
        }
        sent += static_cast<std::uint64_t>(n);
        // A partial write leaves the rest for the next round; `sent` already counts what went,
        // even when a later round returns false.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void PseudoTerminal::NoteConnected(bool connected) {
    // Repeated reports of the same state stay silent, so the log shows only changes.
    if (connected == connected_) {
        return;
    }
    connected_ = connected;
    if (log_ != nullptr) {
        *log_ << (connected ? "terminal opened the port" : "terminal closed the port; waiting")
              << std::endl;
    }
}

}  // namespace korvel::device

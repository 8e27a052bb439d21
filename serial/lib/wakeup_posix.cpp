#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "retry_posix.h"
#include "wakeup.h"

namespace korvel::serial {

namespace {

int Fd(std::intptr_t native) {
    return static_cast<int>(native);
}

}  // namespace

Wakeup::Wakeup() : native_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (native_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

Wakeup::~Wakeup() {
    close(Fd(native_));
}

void Wakeup::Signal() noexcept {
    // Fails only when the counter is about to overflow, which already means "signalled".
    const std::uint64_t one = 1;
    platform::RetryOnEintr([&] { return write(Fd(native_), &one, sizeof one); });
}

bool Wakeup::Wait(std::chrono::milliseconds timeout) noexcept {
    pollfd wait{Fd(native_), POLLIN, 0};
    // An interrupted wait counts as a spurious wake-up: every caller checks its state and waits
    // again when there is nothing to do.
    if (poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    Take();
    return true;
}

void Wakeup::Take() noexcept {
    std::uint64_t count = 0;
    platform::RetryOnEintr([&] { return read(Fd(native_), &count, sizeof count); });
}

}  // namespace korvel::serial

#pragma once

#include <cerrno>

namespace korvel::platform {

// Runs a system call again for as long as a signal interrupts it (-1 with errno EINTR), and
// returns its first other result. Every POSIX call that can be interrupted goes through here.
template <typename Call>
auto RetryOnEintr(Call&& call) {
    for (;;) {
        auto result = call();
        if (!(result == -1 && errno == EINTR)) {
            return result;
        }
    }
}

}  // namespace korvel::platform

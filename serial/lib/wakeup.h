#pragma once

#include <chrono>
#include <cstdint>

namespace korvel::serial {

// A signal for a port's thread, which waits on it together with its device: an eventfd on Linux,
// an auto-reset event on Windows. Any thread may signal; signals given while nobody waits are
// kept (as one) until taken.
class Wakeup {
public:
    // Throws std::system_error when the system cannot make one.
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void Signal() noexcept;
    // Waits up to `timeout` for a signal and takes it; true when there was one.
    bool Wait(std::chrono::milliseconds timeout) noexcept;
    // Takes a signal that is waiting, if any.
    void Take() noexcept;
    // What the system waits on: the descriptor (Linux) or the event's handle (Windows).
    std::intptr_t Native() const { return native_; }

private:
    std::intptr_t native_;
};

}  // namespace korvel::serial

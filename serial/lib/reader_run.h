#pragma once

#include <atomic>
#include <functional>

namespace korvel::serial {

// How a reader thread ends, the same on every system: it runs the read loop, and when the loop
// ends because the device went away, tells the port and marks the reader lost. The loop returns
// false when it was asked to stop.
template <typename Loop>
void RunReader(Loop&& loop, const std::function<void()>& onLost, std::atomic<bool>& lost) {
    bool gone = true;
    try {
        gone = loop();
    } catch (...) {
        // Nothing in the loop is expected to throw; if something does, the port reports itself
        // gone rather than ending the program.
    }
    if (gone) {
        try {
            onLost();
        } catch (...) {
            // The device then stays open until the port is closed; it is gone all the same.
        }
        lost.store(true, std::memory_order_release);
    }
}

}  // namespace korvel::serial

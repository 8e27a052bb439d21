#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "receive_buffer.h"
#include "unique_fd_posix.h"

namespace korvel::serial {

// Keeps one open device drained. The kernel holds only a few kilobytes for a tty, so a fast
// device would stall or overrun between two polls of the caller 100 ms apart. A thread therefore
// waits on the device and on a wake-up pipe, and reads all that arrived into the port's
// ReceiveBuffer in bulk.
//
// While the buffer is full the thread stops reading the device, so the bytes wait in the kernel
// and the sender is held back, but it keeps polling the device for a hang-up: a device pulled out
// meanwhile is still let go at once. The buffer's wake-up, a byte in the pipe, resumes reading.
class PortReader {
public:
    // Starts the thread on `fd` (non-blocking, owned by the caller). The thread calls `onLost`
    // once when the device goes away, and uses `fd` no more after that; until then the caller
    // keeps `fd` open. Throws std::system_error when the pipe or the thread cannot be made.
    PortReader(int fd, ReceiveBuffer& buffer, std::function<void()> onLost);
    // Tells the thread to stop and waits for it to end.
    ~PortReader();
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;

    // True once the device has gone away (hang-up, read error, end of file) and `onLost` has
    // returned. The thread then ends, so a gone device costs no processor time; every byte read
    // before is in the buffer.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    // Empty: nothing more to read now. Held: bytes wait to be stored. Full: the buffer is.
    enum class Drain { Empty, Held, Full, Lost };
    enum class Stored { Yes, Full, NoMemory };

    void Run();
    // Waits and reads until told to stop (false) or until the device is gone (true).
    bool Loop();
    // Reads until the device has nothing more, or, unless `pastFull`, until the buffer is full.
    Drain ReadAll(bool pastFull);
    // Moves the held chunk into the buffer.
    Stored Store();
    // Empties the wake-up pipe; false when the thread is to stop.
    bool TakeWake();

    const int fd_;
    ReceiveBuffer& buffer_;
    std::function<void()> onLost_;
    platform::UniqueFd wakeRead_;
    platform::UniqueFd wakeWrite_;
    std::vector<std::uint8_t> chunk_;
    std::size_t held_ = 0;  // bytes of chunk_ read but not yet in the buffer
    std::atomic<bool> lost_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace korvel::serial

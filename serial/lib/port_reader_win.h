#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "receive_buffer.h"
#include "unique_handle_win.h"

namespace korvel::serial {

// Keeps one open COM device drained, as on Linux: a thread waits for received characters
// (WaitCommEvent) or for the stop event, and reads all that arrived into the port's ReceiveBuffer
// in bulk, so a fast device neither stalls nor overruns the driver's queue between two polls of
// the caller. Reads return at once with what is there (the port's read timeouts say so).
//
// While the buffer is full the thread issues no reads, so the bytes wait in the driver's queue,
// and waits for the buffer's wake-up (the resume event); meanwhile it asks every kRetryMs whether
// the device is still there, so one pulled out is let go as promptly as when reading.
class PortReader {
public:
    // Starts the thread on `port` (opened for overlapped I/O, owned by the caller). The thread
    // calls `onLost` once when the device goes away, and uses `port` no more after that; until
    // then the caller keeps `port` open. Throws std::system_error when the events, the event
    // mask or the thread cannot be made.
    PortReader(HANDLE port, ReceiveBuffer& buffer, std::function<void()> onLost);
    // Stops the thread and waits for it to end.
    ~PortReader();
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;

    // True once the device has gone away and `onLost` has returned. The thread then ends.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }

private:
    // Empty: nothing to read now. More: input may be waiting, or bytes wait to be stored.
    // Full: the buffer is.
    enum class Drain { Empty, More, Full, Failed, Stopped };
    enum class Stored { Yes, Full, NoMemory };

    void Run();
    // Waits and reads until told to stop (false) or until the device is gone (true).
    bool Loop();
    // Waits for a received character, at most kWaitRenewMs.
    Drain WaitForInput();
    Drain ReadAll();
    // Waits for the overlapped `call` to end, or for the stop event, or `timeoutMs`; a call that
    // has not ended by then is cancelled. Empty when it ended well, with `count` bytes.
    Drain Finish(OVERLAPPED& call, DWORD timeoutMs, DWORD& count);
    Stored Store();
    // While the buffer is full: waits for it to have room. Stopped when told to stop, Failed
    // when the device has gone away.
    Drain WaitForRoom();
    // After a failed call: true when the device is still there (a line error, now cleared).
    bool StillThere();
    // Waits `ms` on the stop event; true when told to stop.
    bool Stopped(DWORD ms) const;

    const HANDLE port_;
    ReceiveBuffer& buffer_;
    std::function<void()> onLost_;
    platform::UniqueHandle stop_;
    platform::UniqueHandle waitDone_;
    platform::UniqueHandle readDone_;
    platform::UniqueHandle resume_;  // set by the buffer when it has room again
    // The pending calls' records live as long as the thread: a call always ends before they are
    // reused or freed.
    OVERLAPPED waitCall_{};
    OVERLAPPED readCall_{};
    std::vector<std::uint8_t> chunk_;
    std::size_t held_ = 0;  // bytes of chunk_ read but not yet in the buffer
    std::atomic<bool> lost_{false};
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace korvel::serial

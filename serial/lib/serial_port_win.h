#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstdint>

#include "receive_chunk.h"
#include "send_queue.h"
#include "serial_port.h"
#include "unique_handle_win.h"

namespace korvel::serial {

// A COM device through its handle, opened for overlapped I/O, so that the port's thread can wait
// for received characters (WaitCommEvent), a write's end and the port's wake-up at once. Reads
// return at once with what has arrived (the port's read timeouts say so); a write stays pending
// for as long as the device does not take the bytes, and the thread goes on reading meanwhile.
//
// While the buffer is full the thread issues no reads, so the bytes wait in the driver's queue;
// meanwhile it asks every kRetryMs whether the device is still there, so one pulled out is let go
// as promptly as when reading.
class WinSerialPort final : public SerialPort {
public:
    WinSerialPort(platform::UniqueHandle handle, DeviceIdentity identity)
        : SerialPort(std::move(identity)), handle_(std::move(handle)) {}
    ~WinSerialPort() override;

    // Everything after opening: queues, the device's own settings saved, line settings,
    // timeouts, events.
    bool Start(const LineSettings& settings, OpenFailure& failure);

    Served Serve(PortIo& io) override;
    void Flush(SendQueue& queue, std::chrono::milliseconds grace) override;
    void SetLine(LineChange change) override;

private:
    // Empty: nothing to read now. Held: bytes wait to be stored. Full: the buffer is.
    enum class Drain { kEmpty, kHeld, kFull, kFailed };
    // All: the queue is empty. Pending: a write waits for the device. Stalled: the device took
    // nothing and no write is pending; tried again after a while.
    enum class Written { kAll, kPending, kStalled, kFailed };

    Drain ReadAll(PortIo& io);
    // Writes and switches lines as the queue says, until it is empty or a write is pending.
    Written StartWrites(SendQueue& queue);
    // Takes the end of the pending write; false when it failed.
    bool FinishWrite(SendQueue& queue, bool wait);
    // Starts waiting for a received character; false when the wait could not start.
    bool StartWaitForInput();
    void EndWaitForInput();
    // After a failed call: true when the device is still there (a line error, now cleared).
    bool StillThere();
    Served Lost();

    platform::UniqueHandle handle_;
    platform::UniqueHandle waitDone_;
    platform::UniqueHandle readDone_;
    platform::UniqueHandle writeDone_;
    // The pending calls' records live as long as the port: a call always ends before they are
    // reused or freed.
    OVERLAPPED waitCall_{};
    OVERLAPPED readCall_{};
    OVERLAPPED writeCall_{};
    DWORD events_ = 0;
    bool waiting_ = false;  // a WaitCommEvent is pending
    bool writing_ = false;  // a WriteFile is pending
    std::uint8_t writeBytes_[256] = {};
    bool lost_ = false;
    // The device's own settings, given back when the port closes; `saved_` once they are read.
    DCB savedState_{};
    COMMTIMEOUTS savedTimeouts_{};
    bool saved_ = false;
    ReceiveChunk chunk_;
};

}  // namespace korvel::serial

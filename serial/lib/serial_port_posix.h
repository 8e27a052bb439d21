#pragma once

#include <chrono>
#include <cstdint>

#include "receive_chunk.h"
#include "send_queue.h"
#include "serial_port.h"
#include "unique_fd_posix.h"

namespace korvel::serial {

// A serial device through its tty descriptor, opened non-blocking. The port's thread waits in
// poll on the descriptor and the port's wake-up together: for input while the buffer has room,
// for room to write while the queue holds bytes the device has not taken.
class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort(platform::UniqueFd fd, DeviceIdentity identity, bool exclusive)
        : SerialPort(std::move(identity)), fd_(std::move(fd)), exclusive_(exclusive) {}
    ~PosixSerialPort() override;

    Served Serve(PortIo& io) override;
    void Flush(SendQueue& queue, std::chrono::milliseconds grace) override;
    void SetLine(LineChange change) override;

private:
    // Empty: nothing more to read now. Held: bytes wait to be stored. Full: the buffer is.
    enum class Drain { kEmpty, kHeld, kFull, kLost };
    // All: the queue is empty. Blocked: the device takes no more now.
    enum class Written { kAll, kBlocked, kFailed };

    // Reads until the device has nothing more, or, unless `pastFull`, until the buffer is full.
    Drain ReadAll(PortIo& io, bool pastFull);
    // Writes and switches lines as the queue says, until it is empty or the device takes no more.
    Written WriteQueued(SendQueue& queue);
    Served Lost();

    platform::UniqueFd fd_;
    bool exclusive_ = false;
    bool lost_ = false;
    ReceiveChunk chunk_;
};

}  // namespace korvel::serial

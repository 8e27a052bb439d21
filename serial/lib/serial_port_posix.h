#pragma once

#include <termios.h>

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
//
// Exclusive use: an flock, which every program that asks for it honours, root included, and
// which the kernel drops however the program ends, a crash or kill -9 included. Besides, on real
// hardware, TIOCEXCL, which also keeps out programs that do not ask (except root's); the kernel
// forgets it with the device's last close, so it cannot outlive us either. Not on a
// pseudo-terminal: there the other end keeps the terminal alive, so a TIOCEXCL left by a program
// that was killed would refuse every later open but root's until that end closes.
class PosixSerialPort final : public SerialPort {
public:
    // `saved`: the device's own settings, given back when the port closes.
    PosixSerialPort(platform::UniqueFd fd, DeviceIdentity identity, const termios& saved)
        : SerialPort(std::move(identity)), fd_(std::move(fd)), saved_(saved) {}
    ~PosixSerialPort() override;

    // Everything after opening and saving the settings: the line settings, then TIOCEXCL.
    bool Start(const LineSettings& settings, OpenFailure& failure);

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
    const termios saved_;
    bool exclusive_ = false;
    bool lost_ = false;
    ReceiveChunk chunk_;
};

}  // namespace korvel::serial

// The port thread's loop on a tty descriptor: reading into the buffer, writing from the queue.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "retry_posix.h"
#include "serial_port_posix.h"

namespace korvel::serial {

namespace {

// While read bytes cannot be stored (no memory), they are held and stored again this often; the
// device meanwhile waits in the kernel's own buffer.
constexpr int kRetryMs = 100;
constexpr std::size_t kWriteSize = 256;
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

SerialPort::Served PosixSerialPort::Serve(PortIo& io) {
    const int wakeup = static_cast<int>(io.wakeup.Native());
    for (;;) {
        if (io.stop.load(std::memory_order_acquire)) {
            return Served::kStopped;
        }
        const Written written = WriteQueued(io.queue);
        if (written == Written::kFailed) {
            return Lost();
        }
        if (chunk_.Holding()) {
            pollfd wait{wakeup, POLLIN, 0};
            if (poll(&wait, 1, kRetryMs) > 0) {
                io.wakeup.Take();
            }
            chunk_.StoreHeld(io.buffer);
            continue;
        }
        // While the buffer is full the device is not asked for input; poll reports its hang-up
        // or fault all the same.
        const bool paused = chunk_.Paused(io.buffer, io.trace);
        pollfd waits[2] = {{fd_.Get(), 0, 0}, {wakeup, POLLIN, 0}};
        waits[0].events = static_cast<short>((paused ? 0 : POLLIN) |
                                             (written == Written::kBlocked ? POLLOUT : 0));
        if (platform::RetryOnEintr([&] { return poll(waits, 2, -1); }) < 0) {
            return Lost();
        }
        if (waits[1].revents != 0) {
            io.wakeup.Take();
        }
        const short device = waits[0].revents;
        if ((device & (POLLIN | kGone)) == 0) {
            continue;
        }
        // A device that hangs up while reading is paused still gives what the kernel holds, a
        // few kilobytes: taken past the mark rather than lost.
        const Drain drain = ReadAll(io, paused);
        if (drain == Drain::kLost) {
            return Lost();
        }
        // A hang-up or fault with nothing left to read would wake the poll at once forever.
        if (drain == Drain::kEmpty && (device & kGone) != 0) {
            return Lost();
        }
    }
}

PosixSerialPort::Drain PosixSerialPort::ReadAll(PortIo& io, bool pastFull) {
    for (;;) {
        const ssize_t count = platform::RetryOnEintr(
            [&] { return read(fd_.Get(), chunk_.Space(), ReceiveChunk::kSize); });
        if (count > 0) {
            const auto stored = chunk_.Store(io.buffer, static_cast<std::size_t>(count));
            if (stored == ReceiveChunk::Stored::kNoMemory) {
                return Drain::kHeld;
            }
            if (stored == ReceiveChunk::Stored::kFull && !pastFull) {
                return Drain::kFull;
            }
        } else if (count == 0) {
            return Drain::kLost;  // a tty reads end of file only after a hang-up
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Drain::kEmpty;
        } else {
            return Drain::kLost;  // EIO: the device went away
        }
    }
}

PosixSerialPort::Written PosixSerialPort::WriteQueued(SendQueue& queue) {
    std::uint8_t bytes[kWriteSize];
    for (;;) {
        if (const auto change = queue.TakeLine()) {
            SetLine(*change);
            continue;
        }
        const std::size_t count = queue.PeekBytes(bytes, sizeof bytes);
        if (count == 0) {
            return Written::kAll;
        }
        const ssize_t written =
            platform::RetryOnEintr([&] { return write(fd_.Get(), bytes, count); });
        if (written > 0) {
            queue.Consume(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Written::kBlocked;
        } else {
            return Written::kFailed;
        }
    }
}

SerialPort::Served PosixSerialPort::Lost() {
    // Closed at once, so that the system can give the device's name to it when it comes back.
    lost_ = true;
    fd_.Reset();
    return Served::kLost;
}

}  // namespace korvel::serial

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device_identity.h"
#include "line_settings.h"
#include "open_failure.h"
#include "port_worker.h"
#include "receive_buffer.h"
#include "send_queue.h"
#include "trace.h"

namespace korvel::serial {

// How a port is opened beyond its path and settings.
struct PortOptions {
    Trace trace;
    // Whether the device found at the port's path after its device went away is the one first
    // opened, and may be opened again. Tests put their stand-in for a replugged adapter here.
    PortWorker::SameDeviceCheck sameDevice = SameDevice;
};

// One of the library's ports, COM1 to COM7, on the caller's side: the device it holds from
// OPENCOM to CLOSECOM, the bytes received on it and those waiting to be sent. Every call is
// harmless while the port is closed. Called from one thread; only Open and Close wait on the
// device, everything else only takes bytes or queues them for the port's thread.
//
// A device that goes away (a USB adapter pulled) is let go and looked for again by the port's
// thread (PortWorker); the bytes it sent before stay readable, and reception and sending go on
// by themselves once it is back. Meanwhile bytes sent are dropped.
class PortSlot {
public:
    // Closes the port if open, then opens device `path` with `settings`. An empty failure when
    // the port is open; otherwise why not, with the port closed.
    OpenFailure Open(const std::string& path, const LineSettings& settings,
                     const PortOptions& options = {});
    // Stops the port's thread, which gives the device PortWorker::kCloseGrace to take the bytes
    // still queued and closes it; drops the bytes not yet read.
    void Close();

    void SetDtr(bool on) { SetLine({ModemLine::kDtr, on}); }
    void SetRts(bool on) { SetLine({ModemLine::kRts, on}); }
    // Queues one byte; dropped while the device is away or the queue is full.
    void Send(std::uint8_t byte);
    // The next received byte, or -1 when none is waiting.
    int Read() { return buffer_.Next(); }
    // How many received bytes wait to be read.
    std::size_t Waiting() const { return buffer_.Waiting(); }

private:
    void SetLine(LineChange change);

    ReceiveBuffer buffer_;
    SendQueue queue_;
    Trace trace_;
    std::string path_;
    std::unique_ptr<PortWorker> worker_;  // last: its thread uses the rest, so it ends first
};

}  // namespace korvel::serial

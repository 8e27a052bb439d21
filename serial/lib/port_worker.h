#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "device_identity.h"
#include "line_settings.h"
#include "receive_buffer.h"
#include "send_queue.h"
#include "serial_port.h"
#include "trace.h"
#include "wakeup.h"
#include "worker_thread.h"

namespace korvel::serial {

// The library's thread for one open port, from a successful OPENCOM to CLOSECOM. It alone uses
// the device: it reads into the port's buffer and writes what the port's queue holds. When the
// device goes away it closes it at once, so that the system can give its name to it when it
// comes back, and then looks every kRetryInterval for the same device at the same path, and
// opens it again with the port's settings and modem lines. Its trace has one line for a run of
// attempts that fail the same way, and one more each time the result changes. None of this runs
// on the caller's thread, so no routine but OPENCOM and CLOSECOM ever waits on a device.
class PortWorker {
public:
    static constexpr std::chrono::milliseconds kRetryInterval{250};
    // How long a close gives the device to take the bytes still queued.
    static constexpr std::chrono::milliseconds kCloseGrace{500};

    using SameDeviceCheck =
        std::function<bool(const DeviceIdentity& first, const DeviceIdentity& found)>;

    // Where the device was opened and how, for opening it again.
    struct Origin {
        std::string path;
        LineSettings settings;
        SameDeviceCheck sameDevice;
    };

    // Starts the thread on the open `device`. Throws std::system_error when it cannot.
    PortWorker(std::unique_ptr<SerialPort> device, Origin origin, ReceiveBuffer& buffer,
               SendQueue& queue, Trace trace);
    // Stops the thread: the device gets kCloseGrace to take what is queued, then gets its own
    // settings back and is closed.
    ~PortWorker();
    PortWorker(const PortWorker&) = delete;
    PortWorker& operator=(const PortWorker&) = delete;

private:
    // The thread's body: Work, then the device closed.
    void Run();
    void Work();
    // Serves the device until it goes away (true) or the port is closed (false).
    bool Serve(PortIo& io);
    void Reopen();
    bool Stopping() const { return stop_.load(std::memory_order_acquire); }

    std::unique_ptr<SerialPort> device_;  // the port thread's alone once it runs
    const DeviceIdentity identity_;       // the device first opened
    const Origin origin_;
    ReceiveBuffer& buffer_;
    SendQueue& queue_;
    const Trace trace_;
    std::string lastAttempt_;  // the trace line of the last failed reopen attempt
    Wakeup wakeup_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<WorkerThread> thread_;  // last: starts once everything it uses exists
};

}  // namespace korvel::serial

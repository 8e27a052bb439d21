#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "device_identity.h"
#include "line_settings.h"
#include "open_failure.h"
#include "receive_buffer.h"
#include "send_queue.h"
#include "trace.h"
#include "wakeup.h"

namespace korvel::serial {

// What a port's thread serves a device with: the buffer it reads into, the queue it writes from,
// its wake-up (signalled by both, and by the port to stop), and the port's trace.
struct PortIo {
    ReceiveBuffer& buffer;
    SendQueue& queue;
    Wakeup& wakeup;
    const std::atomic<bool>& stop;
    const Trace& trace;
};

// One open serial device, held exclusively and set to the port's line settings. Each system has
// its own implementation, chosen by the build; the rest of the library sees only this. Opening
// runs on the caller's thread; everything after it on the port's thread alone, so no lock guards
// the device.
class SerialPort {
public:
    // Asked, before anything is opened, whether the device found at the path may be opened.
    using Check = std::function<bool(const DeviceIdentity& found)>;

    // Opens `path` with `settings`, after `check` agreed to the device found there, saving the
    // device's own settings first. On failure returns null and says why in `failure`; nothing
    // stays open and the device's settings are as they were.
    static std::unique_ptr<SerialPort> Open(const std::string& path, const LineSettings& settings,
                                            const Check& check, OpenFailure& failure);

    // Gives the device back as it was found: its own settings restored, exclusive use given up,
    // closed. A device that went away is only closed.
    virtual ~SerialPort() = default;

    const DeviceIdentity& Identity() const { return identity_; }

    enum class Served { kStopped, kLost };
    // Moves bytes both ways on the calling thread until `io.stop` is set (and the wake-up
    // signalled), or the device goes away: reads into the buffer until it is full, writes what
    // the queue holds in order, and switches the modem lines where the queue says so.
    virtual Served Serve(PortIo& io) = 0;
    // After Serve stopped: lets the device take what the queue and the system still hold for at
    // most `grace`, drops the rest, applies every line change that waited, the ones among dropped
    // bytes included.
    virtual void Flush(SendQueue& queue, std::chrono::milliseconds grace) = 0;
    // Switches a modem line at once. A device without modem lines ignores it.
    virtual void SetLine(LineChange change) = 0;

protected:
    explicit SerialPort(DeviceIdentity identity) : identity_(std::move(identity)) {}
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

private:
    DeviceIdentity identity_;
};

}  // namespace korvel::serial

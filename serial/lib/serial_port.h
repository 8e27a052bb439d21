#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "line_settings.h"
#include "receive_buffer.h"

namespace korvel::serial {

// One open serial device, held exclusively and set to the port's line settings, with a reader
// thread that drains it into the port's buffer. Each system has its own implementation, chosen by
// the build; the rest of the library sees only this.
//
// When the device goes away (a USB adapter pulled), the reader closes it at once, so that the
// system can give the same name to the device when it comes back; Lost() then says so and every
// other call does nothing. Send, SetDtr and SetRts are called from one thread, Lost from any.
class SerialPort {
public:
    // Opens `path` with `settings`; received bytes go to `buffer`, which must outlive the port.
    // Fails when another program holds the device. On failure returns null and says why in
    // `error`; nothing stays open.
    static std::unique_ptr<SerialPort> Open(const std::string& path, const LineSettings& settings,
                                            ReceiveBuffer& buffer, std::string& error);

    // Stops the reader, gives up exclusive use and closes the device if it is still open.
    virtual ~SerialPort() = default;

    // Writes one byte, waiting up to two seconds while the device cannot take it. False when
    // the byte was not sent.
    virtual bool Send(std::uint8_t byte) = 0;
    // Modem control lines. A device without them (a pseudo-terminal) ignores this.
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // True once the device has gone away and been closed. Every byte read before is in the
    // buffer, and the reader no longer runs.
    virtual bool Lost() const = 0;

protected:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
};

}  // namespace korvel::serial

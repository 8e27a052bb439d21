#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "line_settings.h"
#include "port_reader.h"
#include "receive_buffer.h"
#include "unique_fd.h"

namespace korvel::serial {

// One open serial device: the descriptor, held exclusively and set to the port's line settings,
// and the reader thread that drains it into the port's buffer.
class SerialPort {
public:
    // Opens `path` with `settings`; received bytes go to `buffer`, which must outlive the port.
    // Fails when another program holds the device. On failure returns null and says why in
    // `error`; nothing stays open.
    static std::unique_ptr<SerialPort> Open(const std::string& path, const LineSettings& settings,
                                            ReceiveBuffer& buffer, std::string& error);
    // Stops the reader, gives up exclusive use and closes the device.
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Writes one byte, waiting up to two seconds while the device cannot take it. False when
    // the byte was not sent.
    bool Send(std::uint8_t byte);
    // Modem control lines. A device without them (a pseudo-terminal) ignores this.
    void SetDtr(bool on);
    void SetRts(bool on);
    // True once the device has gone away.
    bool Lost() const { return reader_->Lost(); }

private:
    explicit SerialPort(UniqueFd fd) : fd_(std::move(fd)) {}
    // Everything after opening: exclusive use, line settings, reader thread.
    bool Start(const LineSettings& settings, ReceiveBuffer& buffer, std::string& error);
    void SetLine(int line, bool on);

    UniqueFd fd_;
    bool exclusive_ = false;
    std::unique_ptr<PortReader> reader_;  // after fd_, so it ends before the device is closed
};

}  // namespace korvel::serial

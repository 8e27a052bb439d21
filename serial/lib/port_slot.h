#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "line_settings.h"
#include "receive_buffer.h"
#include "serial_port.h"

namespace korvel::serial {

// One of the library's ports, COM1 to COM7: the device it holds from OPENCOM to CLOSECOM and the
// bytes received on it. Every call is harmless while the port is closed. Called from one thread.
class PortSlot {
public:
    // Closes the port if open, then opens device `path` with `settings`. False, with the port
    // closed and `error` saying why, when that fails.
    bool Open(const std::string& path, const LineSettings& settings, std::string& error);
    // Stops the reader, closes the device and drops the bytes not yet read.
    void Close();

    void SetDtr(bool on);
    void SetRts(bool on);
    void Send(std::uint8_t byte);
    // The next received byte, or -1 when none is waiting.
    int Read() {
        const int byte = buffer_.Next();
        if (byte < 0) {
            CheckDevice();
        }
        return byte;
    }

private:
    // The open device, or null. A device that has gone away is closed here, so that its name is
    // free for it to come back under; the bytes it sent before stay readable.
    SerialPort* CheckDevice();

    ReceiveBuffer buffer_;
    std::unique_ptr<SerialPort>
        device_;  // after buffer_: its reader fills buffer_, so it ends first
};

}  // namespace korvel::serial

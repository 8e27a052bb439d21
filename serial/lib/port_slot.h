#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "line_settings.h"
#include "receive_buffer.h"
#include "serial_port.h"

namespace korvel::serial {

// One of the library's ports, COM1 to COM7: the device it holds from OPENCOM to CLOSECOM and the
// bytes received on it. Every call is harmless while the port is closed. Called from one thread.
//
// A device that goes away (a USB adapter pulled) is closed by its reader at once; the bytes it
// sent before stay readable. While the port is open, the calls it gets try to open the same
// device path again with the same settings, at most every kRetryInterval, so reception and
// sending go on by themselves once the device is back. Reading a byte that is waiting costs no
// such check: only a read that finds nothing asks about the device.
class PortSlot {
public:
    static constexpr std::chrono::milliseconds kRetryInterval{250};

    // Closes the port if open, then opens device `path` with `settings`. False, with the port
    // closed and `error` saying why, when that fails.
    bool Open(const std::string& path, const LineSettings& settings, std::string& error);
    // Stops the reader, closes the device, drops the bytes not yet read and stops trying to
    // open the device again.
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
    // How many received bytes wait to be read.
    std::size_t Waiting() const { return buffer_.Waiting(); }

private:
    using Clock = std::chrono::steady_clock;

    // The open device, or null. A device that has gone away is let go here; while it is away,
    // it is looked for again when the retry interval has passed.
    SerialPort* CheckDevice();
    void Reopen();

    ReceiveBuffer buffer_;
    std::string path_;  // empty while the port is closed
    LineSettings settings_;
    // The modem lines as last set, for a reopened device.
    std::optional<bool> dtr_;
    std::optional<bool> rts_;
    Clock::time_point nextTry_{};
    std::unique_ptr<SerialPort>
        device_;  // after buffer_: its reader fills buffer_, so it ends first
};

}  // namespace korvel::serial

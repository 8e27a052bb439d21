#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "line_settings.h"
#include "port_reader_posix.h"
#include "receive_buffer.h"
#include "serial_port.h"
#include "unique_fd_posix.h"

namespace korvel::serial {

// A serial device through its tty descriptor.
//
// The reader thread polls and reads the descriptor without a lock, and is the only one that
// closes it while the port is open: when the device goes away. Send and the modem lines take
// `mutex_` for their whole call, and the reader takes it to close, so neither ever uses a
// descriptor number that was closed (and perhaps given to another file meanwhile). Reading a byte
// takes no lock at all; the mutex is held only by these rare calls.
class PosixSerialPort final : public SerialPort {
public:
    explicit PosixSerialPort(platform::UniqueFd fd) : fd_(std::move(fd)) {}
    ~PosixSerialPort() override;

    // Everything after opening: exclusive use, line settings, reader thread.
    bool Start(const LineSettings& settings, ReceiveBuffer& buffer, std::string& error);

    bool Send(std::uint8_t byte) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool Lost() const override { return reader_ != nullptr && reader_->Lost(); }

private:
    void SetLine(int line, bool on);
    // Gives up exclusive use and closes the descriptor, if still open. Needs `mutex_` held.
    void CloseLocked();

    std::mutex mutex_;
    platform::UniqueFd
        fd_;  // guarded by mutex_ once the reader runs; the reader's own copy needs none
    bool exclusive_ = false;
    std::unique_ptr<PortReader> reader_;  // last: ends before the descriptor is closed
};

}  // namespace korvel::serial

#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "line_settings.h"
#include "port_reader_win.h"
#include "receive_buffer.h"
#include "serial_port.h"
#include "unique_handle_win.h"

namespace korvel::serial {

// A COM device through its handle, opened for overlapped I/O so that the reader thread's
// pending wait does not hold up a send.
//
// As on Linux, the reader is the only one that closes the handle while the port is open: when the
// device goes away. Send and the modem lines take `mutex_` for their whole call, and the reader
// takes it to close, so neither ever uses a closed handle. Reading a byte takes no lock.
class WinSerialPort final : public SerialPort {
public:
    explicit WinSerialPort(platform::UniqueHandle handle) : handle_(std::move(handle)) {}
    ~WinSerialPort() override;

    // Everything after opening: queues, line settings, timeouts, reader thread.
    bool Start(const LineSettings& settings, ReceiveBuffer& buffer, std::string& error);

    bool Send(std::uint8_t byte) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool Lost() const override { return reader_ != nullptr && reader_->Lost(); }

private:
    void Escape(DWORD function);

    std::mutex mutex_;
    platform::UniqueHandle
        handle_;  // guarded by mutex_ once the reader runs; the reader's copy needs none
    platform::UniqueHandle sendDone_;
    std::unique_ptr<PortReader> reader_;  // last: ends before the handle is closed
};

}  // namespace korvel::serial

#include "serial_port_win.h"

#include <algorithm>
#include <system_error>

#include "dcb_settings_win.h"
#include "system_text_win.h"

namespace korvel::serial {

namespace {

constexpr DWORD kSendWaitMs = 2000;
// OPENCOM's buffer size is a hint; the driver's queues are never made smaller than this.
constexpr DWORD kLeastQueue = 4096;

std::string Failure(const char* what) {
    return std::string(what) + ": " + platform::SystemText(GetLastError());
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, const LineSettings& settings,
                                             ReceiveBuffer& buffer, std::string& error) {
    // No sharing: a COM port has one user at a time, and a second program is refused.
    platform::UniqueHandle handle(CreateFileW(platform::Widen(path).c_str(),
                                              GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!handle) {
        error = GetLastError() == ERROR_ACCESS_DENIED
                    ? std::string("the device is in use by another program")
                    : Failure("open");
        return nullptr;
    }
    auto port = std::make_unique<WinSerialPort>(std::move(handle));
    if (!port->Start(settings, buffer, error)) {
        return nullptr;
    }
    return port;
}

bool WinSerialPort::Start(const LineSettings& settings, ReceiveBuffer& buffer, std::string& error) {
    const HANDLE port = handle_.Get();
    const DWORD queue =
        std::max<DWORD>(kLeastQueue, static_cast<DWORD>(std::max(0, settings.bufferSize)));
    if (!SetupComm(port, queue, queue)) {
        error = Failure("not a serial device");
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(port, &dcb)) {
        error = Failure("GetCommState");
        return false;
    }
    ApplyLineSettings(settings, dcb);
    if (!SetCommState(port, &dcb)) {
        error = Failure("line settings not supported by the device");
        return false;
    }
    // Reads return at once with what has arrived; writes wait as long as the line needs (a send
    // is bounded by its own wait below).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(port, &timeouts)) {
        error = Failure("SetCommTimeouts");
        return false;
    }
    sendDone_ = platform::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!sendDone_) {
        error = Failure("CreateEventW");
        return false;
    }
    try {
        reader_ = std::make_unique<PortReader>(port, buffer, [this] {
            std::lock_guard lock(mutex_);
            handle_.Reset();
        });
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

WinSerialPort::~WinSerialPort() {
    reader_.reset();
    std::lock_guard lock(mutex_);
    handle_.Reset();
}

bool WinSerialPort::Send(std::uint8_t byte) {
    std::lock_guard lock(mutex_);
    if (!handle_) {
        return false;
    }
    OVERLAPPED send{};
    send.hEvent = sendDone_.Get();
    ResetEvent(send.hEvent);
    if (!WriteFile(handle_.Get(), &byte, 1, nullptr, &send)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        if (WaitForSingleObject(send.hEvent, kSendWaitMs) != WAIT_OBJECT_0) {
            CancelIoEx(handle_.Get(), &send);
        }
    }
    DWORD written = 0;
    return GetOverlappedResult(handle_.Get(), &send, &written, TRUE) && written == 1;
}

void WinSerialPort::SetDtr(bool on) {
    Escape(on ? SETDTR : CLRDTR);
}

void WinSerialPort::SetRts(bool on) {
    Escape(on ? SETRTS : CLRRTS);
}

void WinSerialPort::Escape(DWORD function) {
    std::lock_guard lock(mutex_);
    if (handle_) {
        // A device without modem lines refuses this, which is no fault; no other failure has
        // anyone to be reported to.
        EscapeCommFunction(handle_.Get(), function);
    }
}

}  // namespace korvel::serial

#include "serial_port_win.h"

#include <algorithm>

#include "dcb_settings_win.h"
#include "system_error.h"
#include "system_text_win.h"

namespace korvel::serial {

namespace {

using Clock = std::chrono::steady_clock;

// OPENCOM's buffer size is a hint; the driver's queues are never made smaller than this.
constexpr DWORD kLeastQueue = 4096;

OpenFailure Failed(OpenReason reason, std::string_view what) {
    return OpenFailure::System(reason, {what, platform::LastSystemError()});
}

OpenReason ReasonOfOpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            return OpenReason::kNoDevice;
        // A COM port has one user at a time; another program's port answers "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return OpenReason::kHeld;
        default:
            return OpenReason::kOther;
    }
}

platform::UniqueHandle MakeEvent() {
    return platform::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, const LineSettings& settings,
                                             const Check& check, OpenFailure& failure) {
    DeviceIdentity identity{false, path};
    if (!check(identity)) {
        failure = OpenFailure::Finding(OpenReason::kNoDevice,
                                       "another device has taken the name of the one opened");
        return nullptr;
    }
    // No sharing: a COM port has one user at a time, and a second program is refused.
    platform::UniqueHandle handle(CreateFileW(platform::Widen(path).c_str(),
                                              GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!handle) {
        failure = Failed(ReasonOfOpenError(GetLastError()), "open");
        return nullptr;
    }
    auto port = std::make_unique<WinSerialPort>(std::move(handle), std::move(identity));
    if (!port->Start(settings, failure)) {
        return nullptr;
    }
    return port;
}

bool WinSerialPort::Start(const LineSettings& settings, OpenFailure& failure) {
    const HANDLE port = handle_.Get();
    const DWORD queue =
        std::max<DWORD>(kLeastQueue, static_cast<DWORD>(std::max(0, settings.bufferSize)));
    if (!SetupComm(port, queue, queue)) {
        failure = Failed(OpenReason::kNotSerial, "SetupComm");
        return false;
    }
    savedState_.DCBlength = sizeof(DCB);
    if (!GetCommState(port, &savedState_) || !GetCommTimeouts(port, &savedTimeouts_)) {
        failure = Failed(OpenReason::kNotSerial, "GetCommState");
        return false;
    }
    // From here on the device gets its own settings back, whatever fails next.
    saved_ = true;
    DCB dcb = savedState_;
    ApplyLineSettings(settings, dcb);
    if (!SetCommState(port, &dcb)) {
        failure = Failed(OpenReason::kSettings, "SetCommState");
        return false;
    }
    // Reads return at once with what has arrived; writes wait as long as the device needs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(port, &timeouts)) {
        failure = Failed(OpenReason::kOther, "SetCommTimeouts");
        return false;
    }
    waitDone_ = MakeEvent();
    readDone_ = MakeEvent();
    writeDone_ = MakeEvent();
    if (!waitDone_ || !readDone_ || !writeDone_) {
        failure = Failed(OpenReason::kOther, "CreateEventW");
        return false;
    }
    if (!SetCommMask(port, EV_RXCHAR)) {
        failure = Failed(OpenReason::kOther, "SetCommMask");
        return false;
    }
    return true;
}

WinSerialPort::~WinSerialPort() {
    if (!handle_ || lost_) {
        return;  // a device that went away was closed then
    }
    // Serve and Flush end every call they start; this is for a port whose thread never ran.
    if (waiting_ || writing_) {
        CancelIo(handle_.Get());
    }
    if (saved_) {
        SetCommState(handle_.Get(), &savedState_);
        SetCommTimeouts(handle_.Get(), &savedTimeouts_);
    }
}

void WinSerialPort::SetLine(LineChange change) {
    if (!handle_ || lost_) {
        return;
    }
    const DWORD function = change.line == ModemLine::kDtr ? (change.on ? SETDTR : CLRDTR)
                                                          : (change.on ? SETRTS : CLRRTS);
    // A device without modem lines refuses this, which is no fault; no other failure has anyone
    // to be reported to.
    EscapeCommFunction(handle_.Get(), function);
}

void WinSerialPort::Flush(SendQueue& queue, std::chrono::milliseconds grace) {
    if (lost_) {
        queue.DropBytes();
        return;
    }
    EndWaitForInput();
    const auto deadline = Clock::now() + grace;
    for (;;) {
        if (writing_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 ||
                WaitForSingleObject(writeDone_.Get(), static_cast<DWORD>(left.count())) !=
                    WAIT_OBJECT_0) {
                break;
            }
            if (!FinishWrite(queue, false)) {
                break;
            }
        } else if (StartWrites(queue) != Written::kPending) {
            break;
        }
    }
    if (writing_) {
        // The device took too little in time: what it has not taken is dropped, so that neither
        // the close waits for it nor the settings restored change the line under a byte.
        CancelIoEx(handle_.Get(), &writeCall_);
        FinishWrite(queue, true);
        PurgeComm(handle_.Get(), PURGE_TXABORT | PURGE_TXCLEAR);
    }
    for (const LineChange& change : queue.DropBytes()) {
        SetLine(change);
    }
}

}  // namespace korvel::serial

// The port thread's loop on a COM handle: reading into the buffer, writing from the queue.
#include "serial_port_win.h"

namespace korvel::serial {

namespace {

// While the buffer is full or read bytes cannot be stored, or after a line error, the thread
// waits this long before it tries again; the device meanwhile waits in the driver's queue.
constexpr DWORD kRetryMs = 100;
// A wait for input is renewed this often, in case a driver misses a character event; that costs
// one wake-up a second, not a busy loop.
constexpr DWORD kWaitRenewMs = 1000;
constexpr DWORD kNone = MAXDWORD;

}  // namespace

SerialPort::Served WinSerialPort::Serve(PortIo& io) {
    const auto wakeup = reinterpret_cast<HANDLE>(io.wakeup.Native());
    for (;;) {
        if (io.stop.load(std::memory_order_acquire)) {
            EndWaitForInput();
            return Served::kStopped;
        }
        DWORD timeout = kWaitRenewMs;
        const Written written = writing_ ? Written::kPending : StartWrites(io.queue);
        if (written == Written::kFailed) {
            if (!StillThere()) {
                return Lost();
            }
            timeout = kRetryMs;
        } else if (written == Written::kStalled) {
            timeout = kRetryMs;
        }
        if (chunk_.Holding()) {
            chunk_.StoreHeld(io.buffer);
        }
        const bool waitForRoom = chunk_.Holding() || chunk_.Paused(io.buffer, io.trace);
        if (waitForRoom) {
            timeout = kRetryMs;
        } else {
            const Drain drain = ReadAll(io);
            if (drain == Drain::kFailed) {
                if (!StillThere()) {
                    return Lost();
                }
                timeout = kRetryMs;
            } else if (drain != Drain::kEmpty) {
                continue;  // the buffer is full or the bytes are held: the next round waits
            } else if (!waiting_) {
                if (!StartWaitForInput()) {
                    if (!StillThere()) {
                        return Lost();
                    }
                    timeout = kRetryMs;
                } else if (!waiting_) {
                    continue;  // a character came already
                }
            }
        }
        HANDLE waits[3] = {wakeup};
        DWORD count = 1;
        const DWORD input = waiting_ ? count++ : kNone;
        const DWORD output = writing_ ? count++ : kNone;
        if (input != kNone) {
            waits[input] = waitDone_.Get();
        }
        if (output != kNone) {
            waits[output] = writeDone_.Get();
        }
        const DWORD which = WaitForMultipleObjects(count, waits, FALSE, timeout);
        if (input != kNone && which == WAIT_OBJECT_0 + input) {
            DWORD ignored = 0;
            waiting_ = false;
            if (!GetOverlappedResult(handle_.Get(), &waitCall_, &ignored, FALSE) && !StillThere()) {
                return Lost();
            }
        } else if (output != kNone && which == WAIT_OBJECT_0 + output) {
            if (!FinishWrite(io.queue, false) && !StillThere()) {
                return Lost();
            }
        } else if (which == WAIT_TIMEOUT) {
            // Renewed on the next round; while reading waits for room, the device is checked.
            EndWaitForInput();
            if (waitForRoom && !StillThere()) {
                return Lost();
            }
        } else if (which == WAIT_FAILED) {
            Sleep(kRetryMs);
        }
    }
}

WinSerialPort::Drain WinSerialPort::ReadAll(PortIo& io) {
    for (;;) {
        readCall_ = OVERLAPPED{};
        readCall_.hEvent = readDone_.Get();
        ResetEvent(readCall_.hEvent);
        if (!ReadFile(handle_.Get(), chunk_.Space(), static_cast<DWORD>(ReceiveChunk::kSize),
                      nullptr, &readCall_)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                return Drain::kFailed;
            }
            // With the port's read timeouts the read ends at once with what is there. Some
            // drivers keep it pending until a byte comes instead; it is given a while, then
            // cancelled, and the wait for input takes over.
            if (WaitForSingleObject(readDone_.Get(), kRetryMs) != WAIT_OBJECT_0) {
                CancelIoEx(handle_.Get(), &readCall_);
            }
        }
        DWORD count = 0;
        const BOOL done = GetOverlappedResult(handle_.Get(), &readCall_, &count, TRUE);
        if (!done && GetLastError() != ERROR_OPERATION_ABORTED) {
            return Drain::kFailed;
        }
        if (count > 0) {
            const auto stored = chunk_.Store(io.buffer, count);
            if (stored == ReceiveChunk::Stored::kNoMemory) {
                return Drain::kHeld;
            }
            if (stored == ReceiveChunk::Stored::kFull) {
                return Drain::kFull;
            }
        }
        if (!done || count == 0) {
            return Drain::kEmpty;
        }
    }
}

WinSerialPort::Written WinSerialPort::StartWrites(SendQueue& queue) {
    for (;;) {
        if (const auto change = queue.TakeLine()) {
            SetLine(*change);
            continue;
        }
        const std::size_t count = queue.PeekBytes(writeBytes_, sizeof writeBytes_);
        if (count == 0) {
            return Written::kAll;
        }
        writeCall_ = OVERLAPPED{};
        writeCall_.hEvent = writeDone_.Get();
        ResetEvent(writeCall_.hEvent);
        if (!WriteFile(handle_.Get(), writeBytes_, static_cast<DWORD>(count), nullptr,
                       &writeCall_) &&
            GetLastError() != ERROR_IO_PENDING) {
            return Written::kFailed;
        }
        writing_ = true;
        if (!HasOverlappedIoCompleted(&writeCall_)) {
            return Written::kPending;
        }
        DWORD written = 0;
        const bool ok = GetOverlappedResult(handle_.Get(), &writeCall_, &written, FALSE);
        writing_ = false;
        queue.Consume(written);
        if (!ok) {
            return Written::kFailed;
        }
        if (written == 0) {
            return Written::kStalled;
        }
    }
}

bool WinSerialPort::FinishWrite(SendQueue& queue, bool wait) {
    DWORD written = 0;
    const BOOL done =
        GetOverlappedResult(handle_.Get(), &writeCall_, &written, wait ? TRUE : FALSE);
    if (!done && GetLastError() == ERROR_IO_INCOMPLETE) {
        return true;  // still pending
    }
    writing_ = false;
    queue.Consume(written);
    return done != FALSE;
}

bool WinSerialPort::StartWaitForInput() {
    waitCall_ = OVERLAPPED{};
    waitCall_.hEvent = waitDone_.Get();
    ResetEvent(waitCall_.hEvent);
    if (WaitCommEvent(handle_.Get(), &events_, &waitCall_)) {
        return true;  // a character came already
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    waiting_ = true;
    return true;
}

void WinSerialPort::EndWaitForInput() {
    if (!waiting_) {
        return;
    }
    CancelIoEx(handle_.Get(), &waitCall_);
    DWORD ignored = 0;
    GetOverlappedResult(handle_.Get(), &waitCall_, &ignored, TRUE);
    waiting_ = false;
}

bool WinSerialPort::StillThere() {
    // A device that was pulled out fails every call on its handle from then on.
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(handle_.Get(), &errors, &status) != 0;
}

SerialPort::Served WinSerialPort::Lost() {
    EndWaitForInput();
    if (writing_) {
        CancelIoEx(handle_.Get(), &writeCall_);
        DWORD ignored = 0;
        GetOverlappedResult(handle_.Get(), &writeCall_, &ignored, TRUE);
        writing_ = false;
    }
    // Closed at once, so that the system can give the device's name to it when it comes back.
    lost_ = true;
    handle_.Reset();
    return Served::kLost;
}

}  // namespace korvel::serial

#include "port_reader_win.h"
#include "reader_run.h"

#include <new>
#include <system_error>
#include <utility>

namespace korvel::serial {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
// While the buffer cannot grow or is full, or after a line error, the reader waits this long
// before it tries again; the device meanwhile waits in the driver's queue.
constexpr DWORD kRetryMs = 100;
// A wait for input is renewed this often, in case a driver misses a character event; that
// costs one wake-up a second, not a busy loop.
constexpr DWORD kWaitRenewMs = 1000;

platform::UniqueHandle MakeEvent(BOOL manualReset) {
    platform::UniqueHandle event(CreateEventW(nullptr, manualReset, FALSE, nullptr));
    if (!event) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEventW");
    }
    return event;
}

}  // namespace

PortReader::PortReader(HANDLE port, ReceiveBuffer& buffer, std::function<void()> onLost)
    : port_(port),
      buffer_(buffer),
      onLost_(std::move(onLost)),
      stop_(MakeEvent(TRUE)),
      waitDone_(MakeEvent(TRUE)),
      readDone_(MakeEvent(TRUE)),
      resume_(MakeEvent(FALSE)),
      chunk_(kChunkSize) {
    if (!SetCommMask(port_, EV_RXCHAR)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "SetCommMask");
    }
    buffer_.SetWake([this] { SetEvent(resume_.Get()); });
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        buffer_.SetWake({});
        throw;
    }
}

PortReader::~PortReader() {
    SetEvent(stop_.Get());
    thread_.join();
    buffer_.SetWake({});
}

void PortReader::Run() {
    RunReader([this] { return Loop(); }, onLost_, lost_);
}

bool PortReader::Stopped(DWORD ms) const {
    return WaitForSingleObject(stop_.Get(), ms) == WAIT_OBJECT_0;
}

bool PortReader::Loop() {
    for (;;) {
        if (held_ > 0) {
            if (Stopped(kRetryMs)) {
                return false;
            }
            if (Store() == Stored::NoMemory) {
                continue;
            }
        }
        Drain drain = buffer_.Full() ? WaitForRoom() : ReadAll();
        if (drain == Drain::Empty) {
            drain = WaitForInput();
        }
        if (drain == Drain::Stopped) {
            return false;
        }
        if (drain == Drain::Failed) {
            if (!StillThere()) {
                return true;
            }
            if (Stopped(kRetryMs)) {
                return false;
            }
        }
    }
}

PortReader::Drain PortReader::Finish(OVERLAPPED& call, DWORD timeoutMs, DWORD& count) {
    count = 0;
    const HANDLE waits[2] = {stop_.Get(), call.hEvent};
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
    if (which == WAIT_OBJECT_0 + 1) {
        return GetOverlappedResult(port_, &call, &count, FALSE) ? Drain::Empty : Drain::Failed;
    }
    // Stopped, renewed, or the wait itself failed: the call must end before `call` is reused.
    CancelIoEx(port_, &call);
    GetOverlappedResult(port_, &call, &count, TRUE);
    if (which == WAIT_OBJECT_0) {
        return Drain::Stopped;
    }
    return which == WAIT_TIMEOUT ? Drain::Empty : Drain::Failed;
}

PortReader::Drain PortReader::WaitForInput() {
    waitCall_ = OVERLAPPED{};
    waitCall_.hEvent = waitDone_.Get();
    ResetEvent(waitCall_.hEvent);
    DWORD events = 0;
    if (WaitCommEvent(port_, &events, &waitCall_)) {
        return Drain::More;  // a character came already
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        return Drain::Failed;
    }
    DWORD ignored = 0;
    const Drain result = Finish(waitCall_, kWaitRenewMs, ignored);
    // A character event, or a renewal: either way the next step reads.
    return result == Drain::Empty ? Drain::More : result;
}

PortReader::Drain PortReader::ReadAll() {
    for (;;) {
        readCall_ = OVERLAPPED{};
        readCall_.hEvent = readDone_.Get();
        ResetEvent(readCall_.hEvent);
        const BOOL done =
            ReadFile(port_, chunk_.data(), static_cast<DWORD>(chunk_.size()), nullptr, &readCall_);
        if (!done && GetLastError() != ERROR_IO_PENDING) {
            return Drain::Failed;
        }
        // With the port's read timeouts the read ends at once with what is there. Some drivers
        // keep it pending until a byte comes instead; then this is the wait for input.
        DWORD count = 0;
        const Drain result =
            done ? (GetOverlappedResult(port_, &readCall_, &count, FALSE) ? Drain::Empty
                                                                          : Drain::Failed)
                 : Finish(readCall_, INFINITE, count);
        if (result != Drain::Empty) {
            return result;
        }
        if (count == 0) {
            return Drain::Empty;
        }
        held_ = count;
        const Stored stored = Store();
        if (stored != Stored::Yes) {
            return stored == Stored::Full ? Drain::Full : Drain::More;
        }
    }
}

PortReader::Drain PortReader::WaitForRoom() {
    const HANDLE waits[2] = {stop_.Get(), resume_.Get()};
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, kRetryMs);
    if (which == WAIT_OBJECT_0) {
        return Drain::Stopped;
    }
    if (which == WAIT_OBJECT_0 + 1) {
        return Drain::More;
    }
    if (which != WAIT_TIMEOUT) {
        return Drain::Failed;  // the loop then checks the device and waits before it retries
    }
    return StillThere() ? Drain::More : Drain::Failed;
}

PortReader::Stored PortReader::Store() {
    bool room = false;
    try {
        room = buffer_.Append(chunk_.data(), held_);
    } catch (const std::bad_alloc&) {
        return Stored::NoMemory;
    }
    held_ = 0;
    return room ? Stored::Yes : Stored::Full;
}

bool PortReader::StillThere() {
    // A device that was pulled out fails every call on its handle from then on.
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(port_, &errors, &status) != 0;
}

}  // namespace korvel::serial

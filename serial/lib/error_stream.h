#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "line_queue.h"
#include "wakeup.h"
#include "worker_thread.h"

namespace korvel::serial {

// The library's lines for the standard error stream, written by a thread of their own, so that
// no caller (the program's window in OPENCOM, a port's thread, CLOSECOM waiting for one) ever
// waits for the stream: a terminal stopped with Ctrl+S, a pipe nobody reads. A line that finds
// 256 lines waiting is dropped, as is one the stream refuses (a pipe whose reader has gone);
// a line after them says how many were dropped.
class ErrorStream {
public:
    // Writes `text` whole; false when it could not, or gave up because `stop` was set.
    using Sink = std::function<bool(std::string_view text, const std::atomic<bool>& stop)>;
    static constexpr std::size_t kCapacity = 256;

    // Throws std::system_error when the system cannot give what the thread waits on.
    explicit ErrorStream(Sink sink);
    // Gives the lines waiting a moment to go out, then ends the thread.
    ~ErrorStream();
    ErrorStream(const ErrorStream&) = delete;
    ErrorStream& operator=(const ErrorStream&) = delete;

    // Queues `line` (ending in "\n"); false when it was dropped.
    bool Write(std::string line);
    // Starts the thread now; the first Write does it otherwise.
    void Start();
    // Waits up to `timeout` until every line queued so far is written or dropped; false when
    // some still wait.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);

private:
    void Serve();

    Sink sink_;
    platform::LineQueue queue_{kCapacity};
    Wakeup wakeup_;
    Wakeup written_;                        // signalled each time the queue is worked off
    std::atomic<std::uint64_t> queued_{0};  // lines taken into the queue
    std::atomic<std::uint64_t> done_{0};    // of those, written or dropped by the thread
    std::atomic<bool> stop_{false};
    std::mutex starting_;
    // Last: it is joined before the rest goes.
    std::unique_ptr<WorkerThread> thread_;
};

// Writes all of `text` to the process's standard error stream; false when the stream refused it
// or `stop` was set while it could take nothing. A broken pipe is a failure, never a SIGPIPE.
bool WriteStandardError(std::string_view text, const std::atomic<bool>& stop);

// The process's one ErrorStream on the standard error stream.
ErrorStream& StandardErrorStream();

}  // namespace korvel::serial

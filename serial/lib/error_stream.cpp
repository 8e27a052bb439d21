/*
 * Runs one worker thread that takes lines from a bounded queue and hands them to the sink, so
 * Write only queues. The counters queued_ and done_ let WaitUntilWritten tell when every line
 * queued before its call is finished, and written_ wakes waiters after each round.
 */
#include "error_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace korvel::serial {

ErrorStream::ErrorStream(Sink sink) : sink_(std::move(sink)) {}

ErrorStream::~ErrorStream() {
    if (thread_) {
        WaitUntilWritten(std::chrono::milliseconds(200));
        // Set before the signal, so the woken thread sees it and leaves its loop before the join.
        stop_ = true;
        wakeup_.Signal();
        thread_.reset();
    }
}

void ErrorStream::Start() {
    const std::lock_guard lock(starting_);
    if (!thread_) {
        thread_ = std::make_unique<WorkerThread>([this] { Serve(); });
    }
}

bool ErrorStream::Write(std::string line) {
    try {
        Start();
    } catch (...) {
        return false;  // no thread to write it: the line is dropped
    }
    // Counted first, so that a waiter never sees the line done before it is queued.
    ++queued_;
    const bool queued = queue_.Push(std::move(line));
    if (!queued) {
        // A line the queue refuses counts as done at once, so no waiter waits for it.
        ++done_;
    }
    wakeup_.Signal();
    return queued;
}

bool ErrorStream::WaitUntilWritten(std::chrono::milliseconds timeout) {
    // Lines queued after this call raise queued_ but not `target`.
    const std::uint64_t target = queued_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (done_ < target) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            return false;
        }
        // Slices of at most 50 ms recheck the counters even if a signal comes between the test and
        // the wait.
        written_.Wait(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

void ErrorStream::Serve() {
    std::uint64_t unsaid = 0;  // lines dropped that no line has told of yet
    while (!stop_) {
        wakeup_.Wait(std::chrono::milliseconds(1000));
        platform::LineQueue::Taken taken = queue_.Take();
        for (const std::string& line : taken.lines) {
            if (stop_ || !sink_(line, stop_)) {
                ++unsaid;
            }
            ++done_;
        }
        unsaid += taken.dropped;
        // The count stays until a line telling of it is written: 3 dropped, that line refused,
        // then 2 more gives "5 lines dropped".
        if (unsaid != 0 && !stop_ &&
            sink_("librs232: " + std::to_string(unsaid) + " lines dropped\n", stop_)) {
            unsaid = 0;
        }
        written_.Signal();
    }
}

}  // namespace korvel::serial

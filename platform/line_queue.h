#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace korvel::platform {

// Lines waiting for a slow reader, at most `capacity` of them: a line that finds the queue full is
// dropped and counted, so whoever adds a line never waits for the reader. Any thread may add and
// take.
class LineQueue {
public:
    explicit LineQueue(std::size_t capacity) : capacity_(capacity) {}

    // False when the line was dropped.
    bool Push(std::string line);

    struct Taken {
        std::deque<std::string> lines;  // oldest first
        // Lines dropped since the last Take. A line is dropped only while the queue is full, and
        // nothing is added until the next Take, so they all came after `lines`.
        std::uint64_t dropped = 0;
    };
    // Every line waiting, and the count of those dropped after them.
    Taken Take();

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::uint64_t dropped_ = 0;
};

}  // namespace korvel::platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvel::serial {

// The bytes received on one port, on their way from the reader thread to READBYTE.
//
// The reader thread appends what it reads to a block guarded by a mutex. The caller takes bytes
// one at a time from a block of its own, and only when that block is used up does it take, under
// the mutex, everything the reader gathered since, by swapping the two blocks. So a byte costs
// neither a lock nor a system call, and the buffer grows as far as needed: nothing is dropped.
class ReceiveBuffer {
public:
    // Reader side. Appends `size` bytes; throws std::bad_alloc, appending nothing, when the
    // buffer cannot grow.
    void Append(const std::uint8_t* data, std::size_t size);

    // Caller side. The next byte (0 to 255) in arrival order, or -1 when none is waiting.
    int Next() {
        if (position_ < taken_.size() || Refill()) {
            return taken_[position_++];
        }
        return -1;
    }

    // Drops every byte. Only while no reader thread is appending.
    void Clear();

private:
    bool Refill();

    std::mutex mutex_;
    std::vector<std::uint8_t> gathered_;  // reader side, guarded by mutex_
    std::vector<std::uint8_t> taken_;     // caller side
    std::size_t position_ = 0;            // next byte of taken_
};

}  // namespace korvel::serial

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::serial {

// The bytes received on one port, on their way from the reader thread to READBYTE.
//
// The reader thread copies what it reads into a queue of fixed-size blocks guarded by a mutex.
// The caller takes bytes one at a time from a block of its own, and only when that block is used
// up does it take, under the mutex, the next block of the queue. So a byte costs neither a lock
// nor a system call, and the buffer grows as far as needed: nothing is dropped. Growing never
// copies what is held, so the memory in use is what waits, rounded up to a block, plus a few
// emptied blocks kept for reuse.
class ReceiveBuffer {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Reader side. Appends `size` bytes; throws std::bad_alloc, appending nothing, when the
    // buffer cannot grow.
    void Append(const std::uint8_t* data, std::size_t size);

    // Caller side. The next byte (0 to 255) in arrival order, or -1 when none is waiting.
    int Next() {
        if (next_ != end_ || Refill()) {
            return *next_++;
        }
        return -1;
    }

    // Drops every byte. Only while no reader thread is appending.
    void Clear();

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;  // filled so far; written only under the mutex
    };
    static constexpr std::size_t kSpareBlocks = 4;

    bool Refill();
    // An empty block: a kept one, or a new one (may throw std::bad_alloc). Under the mutex.
    Block EmptyBlock();
    // Keeps an emptied block for reuse while there is room, else frees it. Under the mutex.
    void Recycle(Block block);

    std::mutex mutex_;
    // Guarded. The blocks from queue_[head_] on wait in arrival order; the reader fills the last.
    std::vector<Block> queue_;
    std::size_t head_ = 0;
    std::array<Block, kSpareBlocks> spare_{};  // guarded
    std::size_t spareCount_ = 0;               // guarded
    Block taken_;                              // caller side: the block being read
    const std::uint8_t* next_ = nullptr;       // next byte of taken_
    const std::uint8_t* end_ = nullptr;
};

}  // namespace korvel::serial

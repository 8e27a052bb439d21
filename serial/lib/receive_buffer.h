#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::serial {

// The bytes received on one port, on their way from the reader thread to READBYTE.
//
// The reader thread copies what it reads into a queue of fixed-size blocks guarded by a mutex.
// The caller takes bytes one at a time from a block of its own, and only when that block is used
// up does it take, under the mutex, the next block of the queue. So a byte costs neither a lock
// nor a system call. Growing never copies what is held, so the memory in use is what waits,
// rounded up to a block, plus a few emptied blocks kept for reuse.
//
// Nothing is ever dropped, yet what waits stays bounded: once kHighWater bytes wait, the buffer
// reports itself full and the reader stops reading the device, so the bytes wait in the system's
// queue instead, and a pseudo-terminal or a port with flow control holds the sender back. When the
// caller has taken the waiting bytes down to kLowWater, the buffer calls the reader's wake-up,
// from a block change only, so a byte still costs no lock. The gap between the two marks keeps
// the reader from stopping and starting on every block.
class ReceiveBuffer {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kHighWater = 8 * 1024 * 1024;
    static constexpr std::size_t kLowWater = 4 * 1024 * 1024;

    // Reader side. Appends `size` bytes, also when full; throws std::bad_alloc, appending
    // nothing, when the buffer cannot grow. False once the buffer is full.
    bool Append(const std::uint8_t* data, std::size_t size);
    // Reader side. True from the append that reached kHighWater until the caller has taken the
    // bytes waiting down to kLowWater.
    bool Full() const;
    // Reader side. Called, under the buffer's lock and on the caller's thread, when the buffer
    // stops being full; it must only signal. An empty function for none.
    void SetWake(std::function<void()> wake);

    // Caller side. The next byte (0 to 255) in arrival order, or -1 when none is waiting.
    int Next() {
        if (next_ != end_ || Refill()) {
            return *next_++;
        }
        return -1;
    }

    // Caller side. How many bytes wait to be read.
    std::size_t Waiting() const;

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

    mutable std::mutex mutex_;
    // Guarded. The blocks from queue_[head_] on wait in arrival order; the reader fills the last.
    std::vector<Block> queue_;
    std::size_t head_ = 0;
    std::size_t queued_ = 0;                   // guarded: the bytes in queue_
    bool full_ = false;                        // guarded
    std::function<void()> wake_;               // guarded
    std::array<Block, kSpareBlocks> spare_{};  // guarded
    std::size_t spareCount_ = 0;               // guarded
    Block taken_;                              // caller side: the block being read
    const std::uint8_t* next_ = nullptr;       // next byte of taken_
    const std::uint8_t* end_ = nullptr;
};

}  // namespace korvel::serial

#include "receive_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvel::serial {

ReceiveBuffer::Block ReceiveBuffer::EmptyBlock() {
    if (spareCount_ > 0) {
        Block block = std::move(spare_[--spareCount_]);
        block.size = 0;
        return block;
    }
    // Uninitialised: every byte is written before it is read.
    return Block{std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize), 0};
}

void ReceiveBuffer::Recycle(Block block) {
    if (block.bytes != nullptr && spareCount_ < kSpareBlocks) {
        spare_[spareCount_++] = std::move(block);
    }
}

bool ReceiveBuffer::Append(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    // The bytes go on in the last block while it has room, then into new ones.
    const bool lastHasRoom = head_ < queue_.size() && queue_.back().size < kBlockSize;
    const std::size_t first = lastHasRoom ? queue_.size() - 1 : queue_.size();
    const std::size_t room = lastHasRoom ? kBlockSize - queue_.back().size : 0;
    // Every block the bytes need is queued before any byte is copied, so a failure to grow
    // leaves only empty blocks behind, which the caller passes over.
    for (std::size_t needed = size > room ? size - room : 0; needed > 0;
         needed -= std::min(needed, kBlockSize)) {
        queue_.push_back(EmptyBlock());
    }
    for (std::size_t i = first; size > 0; ++i) {
        Block& block = queue_[i];
        const std::size_t piece = std::min(size, kBlockSize - block.size);
        std::memcpy(block.bytes.get() + block.size, data, piece);
        block.size += piece;
        data += piece;
        size -= piece;
        queued_ += piece;
    }
    full_ = full_ || queued_ >= kHighWater;
    return !full_;
}

bool ReceiveBuffer::Full() const {
    std::lock_guard lock(mutex_);
    return full_;
}

void ReceiveBuffer::SetWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::size_t ReceiveBuffer::Waiting() const {
    std::lock_guard lock(mutex_);
    return queued_ + static_cast<std::size_t>(end_ - next_);
}

bool ReceiveBuffer::Refill() {
    std::lock_guard lock(mutex_);
    Recycle(std::move(taken_));
    taken_ = Block{};
    next_ = end_ = nullptr;
    while (head_ < queue_.size()) {
        Block block = std::move(queue_[head_++]);
        if (head_ == queue_.size()) {
            queue_.clear();
            head_ = 0;
        } else if (head_ > queue_.size() / 2) {
            // Drop the taken places now and then, so a queue that never runs dry stays small.
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        queued_ -= block.size;
        if (full_ && queued_ <= kLowWater) {
            full_ = false;
            if (wake_) {
                wake_();
            }
        }
        if (block.size > 0) {
            // Taken out of the queue, the block is the caller's alone: the reader starts a new one.
            taken_ = std::move(block);
            next_ = taken_.bytes.get();
            end_ = next_ + taken_.size;
            return true;
        }
        Recycle(std::move(block));
    }
    return false;
}

void ReceiveBuffer::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    head_ = 0;
    queued_ = 0;
    full_ = false;
    taken_ = Block{};
    next_ = end_ = nullptr;
}

}  // namespace korvel::serial

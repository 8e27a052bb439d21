#include "receive_buffer.h"

namespace korvel::serial {

namespace {
// A caller block larger than this is given back after use, so one burst does not keep its
// memory for the life of the port; smaller ones are reused as they are.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
}  // namespace

void ReceiveBuffer::Append(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    gathered_.insert(gathered_.end(), data, data + size);
}

bool ReceiveBuffer::Refill() {
    taken_.clear();
    position_ = 0;
    if (taken_.capacity() > kKeptCapacity) {
        std::vector<std::uint8_t>().swap(taken_);
    }
    {
        std::lock_guard lock(mutex_);
        taken_.swap(gathered_);
    }
    return !taken_.empty();
}

void ReceiveBuffer::Clear() {
    std::lock_guard lock(mutex_);
    gathered_.clear();
    taken_.clear();
    position_ = 0;
}

}  // namespace korvel::serial

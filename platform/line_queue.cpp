/*
 * Push and Take each hold the mutex for their whole call. So Take empties the queue and resets the
 * drop count as one step that no concurrent Push can split.
 */
#include "line_queue.h"

#include <utility>

namespace korvel::platform {

bool LineQueue::Push(std::string line) {
    const std::lock_guard lock(mutex_);
    if (lines_.size() >= capacity_) {
        ++dropped_;
        return false;
    }
    lines_.push_back(std::move(line));
    return true;
}

LineQueue::Taken LineQueue::Take() {
    const std::lock_guard lock(mutex_);
    return {std::exchange(lines_, {}), std::exchange(dropped_, 0)};
}

}  // namespace korvel::platform

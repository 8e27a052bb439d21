/*
 * Implements the bounded, mutex-guarded queue between the caller and the port's thread.
 * Caller-side pushes append bytes or line changes and call the wake function while still holding
 * the lock. The port's thread copies runs of bytes up to the next line change with PeekBytes,
 * removes them with Consume once written, and takes each line change off the front with TakeLine.
 * While the device is away, pushes drop instead of queueing, but wanted_ still records each line's
 * latest requested state.
 */
#include "send_queue.h"

#include <algorithm>
#include <utility>

namespace korvel::serial {

SendQueue::Push SendQueue::PushByte(std::uint8_t byte) {
    std::lock_guard lock(mutex_);
    if (!present_) {
        return Push::kAway;
    }
    if (bytes_ >= kLimit) {
        // std::exchange returns the old flag, so only the first drop after the queue last had room
        // reports kFull; later drops report kStillFull.
        return std::exchange(fullReported_, true) ? Push::kStillFull : Push::kFull;
    }
    items_.push_back(Item{false, byte, {}});
    ++bytes_;
    if (wake_) {
        wake_();
    }
    return Push::kQueued;
}

void SendQueue::PushLine(LineChange change) {
    std::lock_guard lock(mutex_);
    // Recorded before the presence check, so a change made while the device is away is still kept
    // for when it returns.
    wanted_[static_cast<std::size_t>(change.line)] = change.on;
    if (!present_) {
        return;
    }
    // A change still waiting for this line with no byte after it is replaced; any change of the
    // other line in between stays where it is.
    for (auto item = items_.rbegin(); item != items_.rend() && item->isLine; ++item) {
        if (item->change.line == change.line) {
            item->change = change;
            return;
        }
    }
    items_.push_back(Item{true, 0, change});
    if (wake_) {
        wake_();
    }
}

void SendQueue::SetWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::size_t SendQueue::PeekBytes(std::uint8_t* out, std::size_t max) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Stops at the first line change, so no byte queued after a change can be written before that
    // change is applied.
    for (auto item = items_.begin(); item != items_.end() && !item->isLine && count < max; ++item) {
        out[count++] = item->byte;
    }
    return count;
}

void SendQueue::Consume(std::size_t count) {
    std::lock_guard lock(mutex_);
    count = std::min(count, items_.size());
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(count));
    bytes_ -= count;
    // Once there is room again, the next drop is reported as kFull anew.
    if (bytes_ < kLimit) {
        fullReported_ = false;
    }
}

std::optional<LineChange> SendQueue::TakeLine() {
    std::lock_guard lock(mutex_);
    if (items_.empty() || !items_.front().isLine) {
        return std::nullopt;
    }
    const LineChange change = items_.front().change;
    items_.pop_front();
    return change;
}

bool SendQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
}

std::vector<LineChange> SendQueue::DropBytes() {
    std::lock_guard lock(mutex_);
    std::vector<LineChange> changes;
    for (const Item& item : items_) {
        if (item.isLine) {
            changes.push_back(item.change);
        }
    }
    items_.clear();
    bytes_ = 0;
    fullReported_ = false;
    return changes;
}

void SendQueue::SetPresent(bool present) {
    std::lock_guard lock(mutex_);
    present_ = present;
    if (!present) {
        items_.clear();
        bytes_ = 0;
        fullReported_ = false;
    }
}

std::array<std::optional<bool>, 2> SendQueue::WantedLines() const {
    std::lock_guard lock(mutex_);
    return wanted_;
}

void SendQueue::Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
    bytes_ = 0;
    present_ = true;
    fullReported_ = false;
    // Reset as well, so a reopened port does not restore the line states asked for before.
    wanted_ = {};
}

}  // namespace korvel::serial

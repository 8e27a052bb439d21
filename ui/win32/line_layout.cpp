#include "line_layout.h"

#include <algorithm>
#include <limits>

namespace korvel::ui {

namespace {

constexpr std::size_t kSumBlock = 64 * 1024;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

}  // namespace

LineLayout::LineLayout(const core::DisplayStore& store) : store_(store) {
    advance_.fill(1);
}

void LineLayout::SetMetrics(const std::array<int, 256>& advances, int averageWidth) {
    for (std::size_t i = 0; i < advances.size(); ++i) {
        advance_[i] = std::max(1, advances[i]);
    }
    average_ = std::max(1, averageWidth);
    Reset();
}

std::int64_t LineLayout::Sum(std::size_t offset, std::size_t count, std::int64_t x) {
    while (count > 0) {
        const std::size_t block = std::min(count, kSumBlock);
        scratch_.clear();
        store_.CopyBytes(offset, block, scratch_);
        for (char byte : scratch_) {
            x += AdvanceAt(static_cast<std::uint8_t>(byte), x);
        }
        offset += block;
        count -= block;
    }
    return x;
}

LineLayout::Checkpoints& LineLayout::Measure(std::size_t line, std::size_t index, std::int64_t x) {
    Checkpoints& points = longLines_[line];
    if (points.empty()) {
        points.push_back(0);
    }
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    while ((points.size() - 1) * kStep + kStep <= std::min(index, length) && points.back() <= x) {
        const std::size_t from = (points.size() - 1) * kStep;
        points.push_back(Sum(start + from, kStep, points.back()));
    }
    return points;
}

std::int64_t LineLayout::X(std::size_t line, std::size_t index) {
    const std::size_t start = store_.LineStart(line);
    index = std::min(index, store_.LineLength(line));
    if (index <= kScanLimit) {
        return Sum(start, index, 0);
    }
    const Checkpoints& points = Measure(line, index, kNoLimit);
    const std::size_t covered = std::min(index / kStep, points.size() - 1);
    return Sum(start + covered * kStep, index - covered * kStep, points[covered]);
}

std::size_t LineLayout::IndexAtOrBefore(std::size_t line, std::int64_t x) {
    if (x <= 0) {
        return 0;
    }
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    std::size_t index = 0;
    std::int64_t left = 0;
    if (length > kScanLimit) {
        const Checkpoints& points = Measure(line, length, x);
        // The last checkpoint at or before x.
        const auto after = std::upper_bound(points.begin(), points.end(), x);
        index = static_cast<std::size_t>(after - points.begin() - 1) * kStep;
        left = points[index / kStep];
    }
    while (index < length) {
        const std::size_t block = std::min(length - index, kSumBlock);
        scratch_.clear();
        store_.CopyBytes(start + index, block, scratch_);
        for (char byte : scratch_) {
            const std::int64_t next = left + AdvanceAt(static_cast<std::uint8_t>(byte), left);
            if (next > x) {
                return index;
            }
            left = next;
            ++index;
        }
    }
    return index;
}

std::size_t LineLayout::NearestIndex(std::size_t line, std::int64_t x) {
    const std::size_t index = IndexAtOrBefore(line, x);
    if (index >= store_.LineLength(line)) {
        return index;
    }
    const std::int64_t left = X(line, index);
    const auto byte = static_cast<std::uint8_t>(store_.At(store_.LineStart(line) + index));
    return (x - left) * 2 > AdvanceAt(byte, left) ? index + 1 : index;
}

}  // namespace korvel::ui

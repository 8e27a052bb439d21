#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "display_store.h"

namespace korvel::core {

// Horizontal geometry of the receive pane's lines, measured straight from the display store, in
// the window's own unit: whole pixels (an integer Width) or fractions of them (a floating one).
// Every byte shows as one character of its own advance, except a tab, which reaches the next tab
// stop, every kTabStopChars average character widths from the line's start, as in a Windows text
// box. So a position is the sum of the advances from the line's start. Short lines are summed
// when asked; a line longer than kScanLimit gets an index of positions every kStep bytes, built as
// far as it was needed and extended as the line grows, so a line of many megabytes is laid out
// once, never per paint.
template <typename Width>
class LineGeometry {
public:
    static constexpr std::size_t kScanLimit = 4096;
    static constexpr std::size_t kStep = 4096;
    static constexpr std::uint8_t kTab = 9;
    static constexpr int kTabStopChars = 8;

    explicit LineGeometry(const DisplayStore& store) : store_(store) { advance_.fill(1); }

    // The advance of each byte value (a tab's is not used) and the font's average character
    // width. Forgets every index.
    void SetAdvances(const std::array<Width, 256>& advances, Width averageWidth) {
        advance_ = advances;
        average_ = std::max<Width>(1, averageWidth);
        Reset();
    }
    // The width of a byte other than a tab.
    Width Advance(std::uint8_t byte) const { return advance_[byte]; }
    Width AverageAdvance() const { return average_; }
    Width TabStopDistance() const { return average_ * kTabStopChars; }
    // Where the byte that starts at x ends.
    Width Next(Width x, std::uint8_t byte) const {
        return byte == kTab ? NextTabStop(x) : x + advance_[byte];
    }

    // The left edge of byte `index` of `line` (index may equal the line's length: its end).
    Width X(std::size_t line, std::size_t index) {
        const std::size_t start = store_.LineStart(line);
        index = std::min(index, store_.LineLength(line));
        if (index <= kScanLimit) {
            return Sum(start, index, 0);
        }
        const Checkpoints& points = Measure(line, index, kNoLimit);
        const std::size_t covered = std::min(index / kStep, points.size() - 1);
        return Sum(start + covered * kStep, index - covered * kStep, points[covered]);
    }

    // The last index whose left edge is at or before x.
    std::size_t IndexAtOrBefore(std::size_t line, Width x) {
        if (x <= 0) {
            return 0;
        }
        const std::size_t start = store_.LineStart(line);
        const std::size_t length = store_.LineLength(line);
        std::size_t index = 0;
        Width left = 0;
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
                const Width next = Next(left, static_cast<std::uint8_t>(byte));
                if (next > x) {
                    return index;
                }
                left = next;
                ++index;
            }
        }
        return index;
    }

    // The index whose left edge is nearest to x: where a click at x puts the caret.
    std::size_t NearestIndex(std::size_t line, Width x) {
        const std::size_t index = IndexAtOrBefore(line, x);
        if (index >= store_.LineLength(line)) {
            return index;
        }
        const Width left = X(line, index);
        const auto byte = static_cast<std::uint8_t>(store_.At(store_.LineStart(line) + index));
        return (x - left) * 2 > Next(left, byte) - left ? index + 1 : index;
    }

    Width LineWidth(std::size_t line) { return X(line, store_.LineLength(line)); }

    // Forgets every index: the text was replaced or the font changed.
    void Reset() { longLines_.clear(); }

private:
    // x at every kStep-th byte of one long line, as far as it has been measured.
    using Checkpoints = std::vector<Width>;

    static constexpr std::size_t kSumBlock = 64 * 1024;
    static constexpr Width kNoLimit = std::numeric_limits<Width>::max();

    Width NextTabStop(Width x) const {
        const Width distance = TabStopDistance();
        if constexpr (std::is_floating_point_v<Width>) {
            // A tab that starts on a stop reaches the next one; the small allowance keeps a
            // position summed to a stop, a hair short of it by rounding, from counting as before
            // it.
            return (std::floor(x / distance + Width{1e-6}) + 1) * distance;
        } else {
            return (x / distance + 1) * distance;
        }
    }

    // Where bytes [offset, offset + count) end when they start at x.
    Width Sum(std::size_t offset, std::size_t count, Width x) {
        while (count > 0) {
            const std::size_t block = std::min(count, kSumBlock);
            scratch_.clear();
            store_.CopyBytes(offset, block, scratch_);
            for (char byte : scratch_) {
                x = Next(x, static_cast<std::uint8_t>(byte));
            }
            offset += block;
            count -= block;
        }
        return x;
    }

    // Extends the line's checkpoints until they cover `index` or pass `x`.
    Checkpoints& Measure(std::size_t line, std::size_t index, Width x) {
        Checkpoints& points = longLines_[line];
        if (points.empty()) {
            points.push_back(0);
        }
        const std::size_t start = store_.LineStart(line);
        const std::size_t length = store_.LineLength(line);
        while ((points.size() - 1) * kStep + kStep <= std::min(index, length) &&
               points.back() <= x) {
            const std::size_t from = (points.size() - 1) * kStep;
            points.push_back(Sum(start + from, kStep, points.back()));
        }
        return points;
    }

    const DisplayStore& store_;
    std::array<Width, 256> advance_{};
    Width average_ = 1;
    std::unordered_map<std::size_t, Checkpoints> longLines_;
    std::string scratch_;
};

}  // namespace korvel::core

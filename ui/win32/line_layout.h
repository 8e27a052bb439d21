#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "display_store.h"

namespace korvel::ui {

// Horizontal geometry of the receive pane's lines in whole pixels, measured straight from the
// display store. Every byte shows as one character of a fixed advance, except a tab, which
// reaches the next tab stop (every eight average character widths), so a position is the sum of
// the advances from the line's start. Short lines are summed when asked; a line longer than
// kScanLimit gets an index of positions every kStep bytes, built as far as it was needed and
// extended as the line grows, so a line of many megabytes is laid out once, never per paint.
class LineLayout {
public:
    static constexpr std::size_t kScanLimit = 4096;
    static constexpr std::size_t kStep = 4096;
    static constexpr int kTabColumns = 8;

    explicit LineLayout(const core::DisplayStore& store);

    // The advance of each byte value and the font's average character width, in pixels.
    void SetMetrics(const std::array<int, 256>& advances, int averageWidth);
    int AverageAdvance() const { return average_; }
    int TabWidth() const { return average_ * kTabColumns; }
    // How far `byte` reaches when it starts at x.
    std::int64_t AdvanceAt(std::uint8_t byte, std::int64_t x) const {
        return byte == '\t' ? (x / TabWidth() + 1) * TabWidth() - x : advance_[byte];
    }

    // The left edge of byte `index` of `line` (index may equal the line's length: its end).
    std::int64_t X(std::size_t line, std::size_t index);
    // The last index whose left edge is at or before x.
    std::size_t IndexAtOrBefore(std::size_t line, std::int64_t x);
    // The index whose left edge is nearest to x: where a click at x puts the caret.
    std::size_t NearestIndex(std::size_t line, std::int64_t x);
    std::int64_t LineWidth(std::size_t line) { return X(line, store_.LineLength(line)); }

    // Forgets every index: the text was replaced or the font changed.
    void Reset() { longLines_.clear(); }

private:
    // x at every kStep-th byte of one long line, as far as it has been measured.
    using Checkpoints = std::vector<std::int64_t>;

    // x after `count` bytes from `offset`, starting at x.
    std::int64_t Sum(std::size_t offset, std::size_t count, std::int64_t x);
    // Extends the line's checkpoints until they cover `index` or pass `x`.
    Checkpoints& Measure(std::size_t line, std::size_t index, std::int64_t x);

    const core::DisplayStore& store_;
    std::array<int, 256> advance_{};
    int average_ = 1;
    std::unordered_map<std::size_t, Checkpoints> longLines_;
    std::string scratch_;
};

}  // namespace korvel::ui

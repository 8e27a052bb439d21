#pragma once

#include <QChar>
#include <QFont>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "display_store.h"

namespace korvel::ui {

// Horizontal geometry of the receive pane's lines, measured straight from the display store.
// Every byte shows as one character, so a position is the sum of per-byte advances (kerning is
// off in the pane's font to keep that exact), except that a tab reaches to the next tab stop,
// every eight average character widths from the line's start. Short lines are walked when asked;
// a line longer than kScanLimit gets an index of positions every kStep bytes, built as far as it
// was needed and extended as the line grows, so a line of many megabytes is laid out once, never
// per paint.
class LineMetrics {
public:
    static constexpr std::size_t kScanLimit = 4096;
    static constexpr std::size_t kStep = 4096;
    static constexpr std::uint8_t kTab = 9;
    // Tab stops are this many average character widths apart.
    static constexpr int kTabStopChars = 8;

    explicit LineMetrics(const core::DisplayStore& store);

    // The character for a byte: Windows-1250, with control codes (byte 0 among them) as control
    // pictures and the code page's unassigned bytes as U+FFFD.
    static QChar Glyph(std::uint8_t byte);
    // Control codes and unassigned bytes have no glyph in the usual fonts: the pane draws them as a
    // small box holding the byte's two hex digits. A tab is no such byte: it is blank space.
    static bool IsControl(std::uint8_t byte);

    void SetFont(const QFont& font);
    const QFont& ControlFont() const { return controlFont_; }
    // The width of a byte other than a tab.
    qreal Advance(std::uint8_t byte) const { return advance_[byte]; }
    qreal AverageAdvance() const { return averageAdvance_; }
    qreal TabStopDistance() const { return averageAdvance_ * kTabStopChars; }
    // Where the byte that starts at x ends.
    qreal Next(qreal x, std::uint8_t byte) const {
        return byte == kTab ? NextTabStop(x) : x + advance_[byte];
    }

    // The left edge of byte `index` of `line` (index may equal the line's length: its end).
    qreal X(std::size_t line, std::size_t index);
    // The last index whose left edge is at or before x.
    std::size_t IndexAtOrBefore(std::size_t line, qreal x);
    // The index whose left edge is nearest to x: where a click at x puts the caret.
    std::size_t NearestIndex(std::size_t line, qreal x);
    qreal LineWidth(std::size_t line) { return X(line, store_.LineLength(line)); }

    // Forgets every index: the text was replaced.
    void Reset() { longLines_.clear(); }

private:
    // x at every kStep-th byte of one long line, as far as it has been measured.
    using Checkpoints = std::vector<qreal>;

    qreal NextTabStop(qreal x) const;
    // Where bytes [offset, offset + count) end when they start at x.
    qreal Walk(std::size_t offset, std::size_t count, qreal x);
    // Extends the line's checkpoints until they cover `index` or pass `x`.
    Checkpoints& Measure(std::size_t line, std::size_t index, qreal x);

    const core::DisplayStore& store_;
    std::array<qreal, 256> advance_{};
    QFont controlFont_;
    qreal averageAdvance_ = 1;
    std::unordered_map<std::size_t, Checkpoints> longLines_;
    std::string scratch_;
};

}  // namespace korvel::ui

#pragma once

#include <cstddef>
#include <optional>

#include "receive_text_model.h"

namespace korvel::core {

// How a screen reader's ranges over the receive pane's text move and grow (UI Automation's text
// ranges), by the pieces ReceiveTextModel cuts the text into, so that every reader and both windows
// see the same characters, words and lines.
//
// A boundary of a unit is where one of its pieces begins or ends; the text's start and end are
// always boundaries. A range's ends are clamped to the text first, since the pane may have been
// cleared since a reader took the range.
class ReceiveTextRanges {
public:
    enum class Unit { kCharacter, kWord, kLine, kDocument };
    using Range = ReceiveTextModel::Range;

    struct MovedOffset {
        std::size_t offset = 0;
        int moved = 0;  // units actually moved, signed as asked
        bool operator==(const MovedOffset&) const = default;
    };
    struct MovedRange {
        Range range;
        int moved = 0;
        bool operator==(const MovedRange&) const = default;
    };

    explicit ReceiveTextRanges(const ReceiveTextModel& model) : model_(model) {}

    Range Clamped(Range range) const;
    // The piece of `unit` holding `offset`: the whole text for kDocument; at the text's end the
    // empty range there (a line's empty range when the text ends with a line break).
    Range Enclosing(std::size_t offset, Unit unit) const;
    // `offset` moved across `count` boundaries of `unit` (backwards when negative), stopping at
    // the text's ends.
    MovedOffset MoveEndpoint(std::size_t offset, Unit unit, int count) const;
    // The range moved by `count` units. An empty range stays empty and moves as an endpoint; any
    // other becomes the one whole piece `count` pieces away from the piece holding its start,
    // never moving past the last piece.
    MovedRange Move(Range range, Unit unit, int count) const;

private:
    std::optional<std::size_t> Next(std::size_t offset, Unit unit) const;
    std::optional<std::size_t> Previous(std::size_t offset, Unit unit) const;

    const ReceiveTextModel& model_;
};

}  // namespace korvel::core

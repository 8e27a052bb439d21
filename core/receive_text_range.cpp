/*
 * Answers a screen reader's range questions by character offsets over ReceiveTextModel's pieces.
 * Clamped holds a range to the current text. Next and Previous step to a neighbouring boundary,
 * MoveEndpoint repeats those steps, and Move steps from the piece holding a nonempty range's start
 * and returns the whole piece there. kDocument never asks the model, since its boundaries are 0
 * and the size.
 */
#include "receive_text_range.h"

#include <algorithm>

namespace korvel::core {

namespace {

// kDocument would fall to the default, but every caller here handles kDocument before calling
// this.
ReceiveTextModel::Unit PieceUnit(ReceiveTextRanges::Unit unit) {
    switch (unit) {
        case ReceiveTextRanges::Unit::kCharacter:
            return ReceiveTextModel::Unit::kCharacter;
        case ReceiveTextRanges::Unit::kWord:
            return ReceiveTextModel::Unit::kWord;
        default:
            return ReceiveTextModel::Unit::kLine;
    }
}

}  // namespace

ReceiveTextRanges::Range ReceiveTextRanges::Clamped(Range range) const {
    const std::size_t size = model_.CharacterCount();
    const std::size_t begin = std::min(range.begin, size);
    // The end is held at or after begin. For example, with size 5, the range {7, 3} becomes {5,
    // 5}.
    return {begin, std::clamp(range.end, begin, size)};
}

ReceiveTextRanges::Range ReceiveTextRanges::Enclosing(std::size_t offset, Unit unit) const {
    const std::size_t size = model_.CharacterCount();
    if (unit == Unit::kDocument) {
        return {0, size};
    }
    return model_.PieceAt(std::min(offset, size), PieceUnit(unit));
}

std::optional<std::size_t> ReceiveTextRanges::Next(std::size_t offset, Unit unit) const {
    const std::size_t size = model_.CharacterCount();
    if (offset >= size) {
        return std::nullopt;
    }
    // The offset is below size here, so the piece holding it ends after it and each step advances.
    return unit == Unit::kDocument ? size : model_.PieceAt(offset, PieceUnit(unit)).end;
}

std::optional<std::size_t> ReceiveTextRanges::Previous(std::size_t offset, Unit unit) const {
    if (offset == 0) {
        return std::nullopt;
    }
    if (unit == Unit::kDocument) {
        return 0;
    }
    if (offset < model_.CharacterCount()) {
        const Range at = model_.PieceAt(offset, PieceUnit(unit));
        // An offset inside a piece goes back to that piece's start. One at a piece's start, or at
        // the text's end, goes to the start of the piece before.
        if (at.begin < offset) {
            return at.begin;
        }
    }
    return model_.PieceAt(offset - 1, PieceUnit(unit)).begin;
}

ReceiveTextRanges::MovedOffset ReceiveTextRanges::MoveEndpoint(std::size_t offset, Unit unit,
                                                               int count) const {
    offset = std::min(offset, model_.CharacterCount());
    int moved = 0;
    // Only one loop runs, chosen by count's sign. A stop at the text's end leaves moved short of
    // count.
    for (; moved < count; ++moved) {
        const auto next = Next(offset, unit);
        if (!next) {
            break;
        }
        offset = *next;
    }
    for (; moved > count; --moved) {
        const auto previous = Previous(offset, unit);
        if (!previous) {
            break;
        }
        offset = *previous;
    }
    return {offset, moved};
}

ReceiveTextRanges::MovedRange ReceiveTextRanges::Move(Range range, Unit unit, int count) const {
    range = Clamped(range);
    if (count == 0) {
        return {range, 0};
    }
    if (range.begin == range.end) {
        const MovedOffset to = MoveEndpoint(range.begin, unit, count);
        return {{to.offset, to.offset}, to.moved};
    }
    const std::size_t size = model_.CharacterCount();
    // Stepping from a piece's start keeps the result on whole pieces.
    std::size_t start = Enclosing(range.begin, unit).begin;
    int moved = 0;
    for (; moved < count; ++moved) {
        const auto next = Next(start, unit);
        if (!next || *next >= size) {
            break;  // no piece starts there
        }
        start = *next;
    }
    for (; moved > count; --moved) {
        const auto previous = Previous(start, unit);
        if (!previous) {
            break;
        }
        start = *previous;
    }
    return {Enclosing(start, unit), moved};
}

}  // namespace korvel::core

/*
 * Keeps a caret and an anchor as byte offsets into the display store, with the selection between
 * them, and moves them either by offset or by key. preferredX_ holds the pixel column that
 * vertical moves aim for: the first such move takes it from the caret, Up, Down and the page keys
 * keep it, and every other move drops it to -1.
 */
#include "receive_cursor.h"

#include <algorithm>

namespace korvel::ui {

void ReceiveCursor::MoveTo(std::size_t offset, bool extend) {
    // An offset past the store's end is clamped to its size; without extend, the anchor follows
    // and the selection becomes empty.
    caret_ = std::min(offset, store_.Size());
    if (!extend) {
        anchor_ = caret_;
    }
    preferredX_ = -1;
}

void ReceiveCursor::SelectAll() {
    anchor_ = 0;
    caret_ = store_.Size();
    preferredX_ = -1;
}

void ReceiveCursor::Reset() {
    anchor_ = caret_ = 0;
    preferredX_ = -1;
}

std::size_t ReceiveCursor::OnLine(std::size_t fromLine, std::size_t target) {
    // For example, with the caret at x 120 on a long line, Down to a short line lands near its
    // end, and the next Down still aims at 120.
    if (preferredX_ < 0) {
        preferredX_ = layout_.X(fromLine, caret_ - store_.LineStart(fromLine));
    }
    return store_.LineStart(target) + layout_.NearestIndex(target, preferredX_);
}

void ReceiveCursor::MoveByKey(CaretKey key, bool extend, bool control, std::size_t pageLines) {
    // Stale offsets left by a store that shrank under the cursor start over at 0.
    if (caret_ > store_.Size() || anchor_ > store_.Size()) {
        Reset();
    }
    const std::size_t line = store_.LineOf(caret_);
    const std::size_t start = store_.LineStart(line);
    const std::size_t end = start + store_.LineLength(line);
    const std::size_t lastLine = store_.LineCount() - 1;
    pageLines = std::max<std::size_t>(1, pageLines);
    std::size_t offset = caret_;
    switch (key) {
        case CaretKey::kUp:
            offset = line > 0 ? OnLine(line, line - 1) : caret_;
            break;
        case CaretKey::kDown:
            offset = line < lastLine ? OnLine(line, line + 1) : caret_;
            break;
        case CaretKey::kPageUp:
            offset = OnLine(line, line > pageLines ? line - pageLines : 0);
            break;
        case CaretKey::kPageDown:
            offset = OnLine(line, std::min(lastLine, line + pageLines));
            break;
        case CaretKey::kLeft:
            // Left at a line's start moves to the end of the previous line, that is, back over its
            // line break.
            offset = caret_ > start ? caret_ - 1
                     : line > 0     ? store_.LineStart(line - 1) + store_.LineLength(line - 1)
                                    : caret_;
            break;
        case CaretKey::kRight:
            offset = caret_ < end      ? caret_ + 1
                     : line < lastLine ? store_.LineStart(line + 1)
                                       : caret_;
            break;
        case CaretKey::kHome:
            offset = control ? 0 : start;
            break;
        case CaretKey::kEnd:
            offset = control ? store_.Size() : end;
            break;
    }
    const bool vertical = key == CaretKey::kUp || key == CaretKey::kDown ||
                          key == CaretKey::kPageUp || key == CaretKey::kPageDown;
    // MoveTo clears preferredX_, so a vertical move saves the column and restores it afterwards.
    const std::int64_t keepX = preferredX_;
    MoveTo(offset, extend);
    if (vertical) {
        preferredX_ = keepX;
    }
}

}  // namespace korvel::ui

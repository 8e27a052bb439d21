#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "display_store.h"
#include "line_layout.h"

namespace korvel::ui {

// The keys that move the receive pane's caret.
enum class CaretKey { kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd };

// The receive pane's caret and selection, as byte offsets into the display store, and how the
// keys and the mouse move them. Up and Down keep the caret near the same x on lines of any
// length. Plain C++ over the store and the layout, so it is tested without a window.
class ReceiveCursor {
public:
    ReceiveCursor(const core::DisplayStore& store, LineLayout& layout)
        : store_(store), layout_(layout) {}

    std::size_t Caret() const { return caret_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // The selection as [begin, end) byte offsets.
    std::pair<std::size_t, std::size_t> Selection() const {
        return anchor_ < caret_ ? std::pair{anchor_, caret_} : std::pair{caret_, anchor_};
    }

    // Moves the caret; with `extend` the anchor stays and the selection grows or shrinks.
    void MoveTo(std::size_t offset, bool extend);
    // The caret moved by a key; `control` with Home and End goes to the text's ends, `pageLines`
    // is how far Page Up and Page Down go.
    void MoveByKey(CaretKey key, bool extend, bool control, std::size_t pageLines);
    void SelectAll();
    // After the store's text was replaced: back to the start, nothing selected.
    void Reset();

    // The offset nearest to x on `line` (a click).
    std::size_t OffsetAt(std::size_t line, std::int64_t x) {
        return store_.LineStart(line) + layout_.NearestIndex(line, x);
    }

private:
    std::size_t OnLine(std::size_t fromLine, std::size_t target);

    const core::DisplayStore& store_;
    LineLayout& layout_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    // Where Up and Down keep the caret, across lines of different length; -1 when unset.
    std::int64_t preferredX_ = -1;
};

}  // namespace korvel::ui

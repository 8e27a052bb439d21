#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "display_store.h"
#include "line_geometry.h"

namespace korvel::core {

// The keys that move the receive pane's caret.
enum class CaretKey { kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd };

// The receive pane's caret and selection, as byte offsets into the display store, and how the
// keys and the mouse move them. Up and Down keep the caret near the same x on lines of any
// length, in the unit of the window's line geometry.
template <typename Width>
class ReceiveCursor {
public:
    ReceiveCursor(const DisplayStore& store, LineGeometry<Width>& geometry)
        : store_(store), geometry_(geometry) {}

    std::size_t Caret() const { return caret_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // The selection as [begin, end) byte offsets.
    std::pair<std::size_t, std::size_t> Selection() const {
        return anchor_ < caret_ ? std::pair{anchor_, caret_} : std::pair{caret_, anchor_};
    }

    // Moves the caret; with `extend` the anchor stays and the selection grows or shrinks.
    void MoveTo(std::size_t offset, bool extend) {
        caret_ = std::min(offset, store_.Size());
        if (!extend) {
            anchor_ = caret_;
        }
        preferredX_ = -1;
    }

    // The caret moved by a key; `control` with Home and End goes to the text's ends, `pageLines`
    // is how far Page Up and Page Down go.
    void MoveByKey(CaretKey key, bool extend, bool control, std::size_t pageLines) {
        KeepInText();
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
        const Width keepX = preferredX_;
        MoveTo(offset, extend);
        if (vertical) {
            preferredX_ = keepX;
        }
    }

    void SelectAll() {
        anchor_ = 0;
        caret_ = store_.Size();
        preferredX_ = -1;
    }

    // After the store's text was replaced: back to the start, nothing selected.
    void Reset() {
        anchor_ = caret_ = 0;
        preferredX_ = -1;
    }

    // Back to the start when the caret or the anchor lies past the store's end, as after the
    // text was replaced by a shorter one.
    void KeepInText() {
        if (caret_ > store_.Size() || anchor_ > store_.Size()) {
            Reset();
        }
    }

    // The offset nearest to x on `line` (a click).
    std::size_t OffsetAt(std::size_t line, Width x) {
        return store_.LineStart(line) + geometry_.NearestIndex(line, x);
    }

private:
    std::size_t OnLine(std::size_t fromLine, std::size_t target) {
        if (preferredX_ < 0) {
            preferredX_ = geometry_.X(fromLine, caret_ - store_.LineStart(fromLine));
        }
        return OffsetAt(target, preferredX_);
    }

    const DisplayStore& store_;
    LineGeometry<Width>& geometry_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    // Where Up and Down keep the caret, across lines of different length; -1 when unset.
    Width preferredX_ = -1;
};

}  // namespace korvel::core

#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "display_store.h"
#include "line_geometry.h"
#include "receive_cursor.h"

namespace korvel::core {

// How the receive pane looks at the display store, in the window's unit (whole pixels or
// fractions of them), decided once for both windows: which line is at the top and whether the
// view follows new text, how far it is scrolled sideways, what its scroll bars show, which rows
// to paint and what part of each is selected, where the caret is and how it is kept in view,
// which byte lies under a point and where text is drawn (for a screen reader's magnifier and
// highlight). A window hands over its view's size and its font's line height,
// maps its own events onto these calls, and draws what they say.
//
// The view follows the end of the text while it was at the end and nothing is selected. The
// content is as wide as the longest line at the font's average width, widened to the exact width
// of the lines in view (measuring every line would cost as much as the text). A scroll bar counts
// in int: where the text outgrows that, one step of the bar stands for several lines or pixels,
// so the end stays within reach.

enum class ScrollAxis { kVertical, kHorizontal };
// What a scroll bar's arrows, its track and the Home and End of a scroll bar ask for.
enum class ScrollMove { kLineBack, kLineForward, kPageBack, kPageForward, kStart, kEnd };

// A scroll bar as the window shows it: positions 0 to maximum, a page of `page` steps (the
// thumb's size), an arrow moving `step` steps.
struct ScrollBarState {
    int maximum = 0;
    int page = 1;
    int step = 1;
    int position = 0;

    bool operator==(const ScrollBarState&) const = default;
};

// One line of the view to paint: its top in the view, the bytes the view can show of it and the
// selected part.
template <typename Unit>
struct PaintRow {
    std::size_t line = 0;
    std::size_t start = 0;  // the store offset of the line's first byte
    std::int64_t top = 0;
    // Bytes [from, to) of the line reach the view: never more than a view can hold, so a line
    // of many megabytes costs no more to paint than a short one. Byte `from` starts at fromX,
    // counted from the line's start as the tab stops are (the view's scroll not taken off).
    std::size_t from = 0;
    std::size_t to = 0;
    Unit fromX = 0;
    // The selected bytes [selectedFrom, selectedTo) of the line and the highlight's edges in the
    // view's coordinates, held to the view (a selected line break shows as a blank's width).
    bool selected = false;
    std::size_t selectedFrom = 0;
    std::size_t selectedTo = 0;
    Unit selectedLeft = 0;
    Unit selectedRight = 0;
};

// Where the caret is drawn: its left edge and top in the view's coordinates, and whether that is
// inside the view.
template <typename Unit>
struct CaretPlace {
    Unit x = 0;
    std::int64_t top = 0;
    bool inView = false;
};

// A rectangle in the view's coordinates, as a screen reader's tools are told where text is.
template <typename Unit>
struct ViewBox {
    Unit left = 0;
    std::int64_t top = 0;
    Unit width = 0;
    int height = 0;

    bool operator==(const ViewBox&) const = default;
};

// Which edge of the view a line that lies above or below it is brought to.
enum class ViewEdge { kNearest, kTop, kBottom };

template <typename Unit>
class ReceiveView {
public:
    static constexpr int kMaxScroll = std::numeric_limits<int>::max() / 2;
    // More bytes of one line than any view can show.
    static constexpr std::size_t kMaxDrawnBytes = 4096;

    // `maxScroll`: the most steps a scroll bar counts (a smaller one for tests).
    ReceiveView(const DisplayStore& store, LineGeometry<Unit>& geometry, int maxScroll = kMaxScroll)
        : store_(store), geometry_(geometry), cursor_(store, geometry), maxScroll_(maxScroll) {}

    ReceiveCursor<Unit>& Cursor() { return cursor_; }
    const ReceiveCursor<Unit>& Cursor() const { return cursor_; }

    // The view's size in pixels (at least one each way).
    void Resize(int width, int height) {
        width_ = std::max(1, width);
        height_ = std::max(1, height);
        Relayout();
    }
    // A line's height in the pane's font; call after the geometry got the font's advances.
    void SetLineHeight(int height) {
        lineHeight_ = std::max(1, height);
        Relayout();
    }
    int ViewWidth() const { return width_; }
    int ViewHeight() const { return height_; }
    int LineHeight() const { return lineHeight_; }
    // Whole lines in view, at least one: how far a page goes.
    std::size_t VisibleLines() const {
        return static_cast<std::size_t>(std::max(1, height_ / lineHeight_));
    }

    std::size_t FirstLine() const { return firstLine_; }
    Unit ScrollX() const { return scrollX_; }
    // At the end of the text as the scroll range last showed it: when bytes have just been
    // appended, the store already holds more lines than the view knows of.
    bool AtEnd() const { return firstLine_ >= shownMaxFirstLine_; }

    // After bytes were appended to the store: the ranges grow, and the view follows the end
    // when it was at the end and nothing is selected.
    void ContentAppended() {
        cursor_.KeepInText();
        const bool follow = AtEnd() && !cursor_.HasSelection();
        Relayout();
        if (follow) {
            ScrollTo(shownMaxFirstLine_, scrollX_);
        }
    }
    // After the store's text was replaced: selection and view start over.
    void ContentReplaced() {
        cursor_.Reset();
        geometry_.Reset();
        firstLine_ = 0;
        scrollX_ = 0;
        Relayout();
    }
    // The ranges again, after the font or the text changed.
    void Relayout() {
        shownMaxFirstLine_ = MaxFirstLine();
        firstLine_ = std::min(firstLine_, shownMaxFirstLine_);
        MeasureContent();
    }

    // Scrolls to `firstLine` at the top and `x` at the left edge, each held to its range.
    void ScrollTo(std::size_t firstLine, Unit x) {
        firstLine = std::min(firstLine, MaxFirstLine());
        if (firstLine != firstLine_) {
            firstLine_ = firstLine;
            MeasureContent();  // the lines now in view may be wider than the estimate
        }
        // Whole pixels, so the text is drawn as crisply as when the view does not move.
        scrollX_ = std::clamp<Unit>(Round(x), 0, MaxScrollX());
    }
    // Scrolls by whole lines, up for a negative count (the mouse wheel).
    void ScrollLines(std::int64_t lines) {
        const auto first = static_cast<std::int64_t>(firstLine_) + lines;
        ScrollTo(first < 0 ? 0 : static_cast<std::size_t>(first), scrollX_);
    }
    void Scroll(ScrollAxis axis, ScrollMove move) {
        if (axis == ScrollAxis::kVertical) {
            const auto page = static_cast<std::int64_t>(VisibleLines());
            switch (move) {
                case ScrollMove::kLineBack:
                    return ScrollLines(-1);
                case ScrollMove::kLineForward:
                    return ScrollLines(1);
                case ScrollMove::kPageBack:
                    return ScrollLines(-page);
                case ScrollMove::kPageForward:
                    return ScrollLines(page);
                case ScrollMove::kStart:
                    return ScrollTo(0, scrollX_);
                case ScrollMove::kEnd:
                    return ScrollTo(MaxFirstLine(), scrollX_);
            }
            return;
        }
        const Unit step = 2 * geometry_.AverageAdvance();
        const auto page = static_cast<Unit>(width_);
        Unit x = scrollX_;
        switch (move) {
            case ScrollMove::kLineBack:
                x -= step;
                break;
            case ScrollMove::kLineForward:
                x += step;
                break;
            case ScrollMove::kPageBack:
                x -= page;
                break;
            case ScrollMove::kPageForward:
                x += page;
                break;
            case ScrollMove::kStart:
                x = 0;
                break;
            case ScrollMove::kEnd:
                x = MaxScrollX();
                break;
        }
        ScrollTo(firstLine_, x);
    }

    // A scroll bar as the window shows it, and a position the user moved it to (its thumb). A
    // position the bar already shows changes nothing, so a scaled bar does not round the view.
    ScrollBarState Bar(ScrollAxis axis) const {
        ScrollBarState bar;
        if (axis == ScrollAxis::kVertical) {
            const std::size_t scale = LineScale();
            bar.maximum = static_cast<int>(CeilDiv(MaxFirstLine(), scale));
            bar.page = static_cast<int>(std::max<std::size_t>(1, VisibleLines() / scale));
            bar.step = 1;
            bar.position =
                std::min(bar.maximum, static_cast<int>((firstLine_ + scale / 2) / scale));
        } else {
            const Unit scale = PixelScale();
            bar.maximum = Steps(MaxScrollX(), scale, true);
            bar.page = std::max(1, Steps(static_cast<Unit>(width_), scale, false));
            bar.step = std::max(1, Steps(2 * geometry_.AverageAdvance(), scale, false));
            bar.position = std::min(bar.maximum, Steps(scrollX_, scale, false));
        }
        return bar;
    }
    void ScrollToPosition(ScrollAxis axis, int position) {
        const ScrollBarState bar = Bar(axis);
        position = std::clamp(position, 0, bar.maximum);
        if (position == bar.position) {
            return;
        }
        if (axis == ScrollAxis::kVertical) {
            ScrollTo(position == bar.maximum ? MaxFirstLine()
                                             : static_cast<std::size_t>(position) * LineScale(),
                     scrollX_);
        } else {
            ScrollTo(firstLine_, position == bar.maximum
                                     ? MaxScrollX()
                                     : static_cast<Unit>(position) * PixelScale());
        }
    }

    // The lines to paint, top to bottom: each one the view touches, and one more for a view
    // that is scrolled by part of a line.
    std::vector<PaintRow<Unit>> Rows() {
        std::vector<PaintRow<Unit>> rows;
        const std::size_t count = static_cast<std::size_t>(height_ / lineHeight_) + 2;
        const std::size_t last = std::min(store_.LineCount(), firstLine_ + count);
        const auto [begin, end] = cursor_.Selection();
        for (std::size_t line = firstLine_; line < last; ++line) {
            PaintRow<Unit> row;
            row.line = line;
            row.start = store_.LineStart(line);
            row.top = static_cast<std::int64_t>(line - firstLine_) * lineHeight_;
            const std::size_t length = store_.LineLength(line);
            row.from = geometry_.IndexAtOrBefore(line, scrollX_);
            row.to = std::max(row.from, std::min(length, row.from + kMaxDrawnBytes));
            row.fromX = geometry_.X(line, row.from);
            if (begin < end && begin <= row.start + length && end > row.start) {
                row.selected = true;
                row.selectedFrom = std::max(begin, row.start) - row.start;
                row.selectedTo = std::min(end, row.start + length) - row.start;
                Unit right = geometry_.X(line, row.selectedTo) - scrollX_;
                if (end > row.start + length) {
                    right += geometry_.Advance(' ');  // the selected line break
                }
                row.selectedLeft =
                    std::max<Unit>(geometry_.X(line, row.selectedFrom) - scrollX_, -1);
                row.selectedRight = std::min<Unit>(right, static_cast<Unit>(width_) + 1);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The caret's place; it may lie outside the view.
    CaretPlace<Unit> Caret() {
        const std::size_t caret = std::min(cursor_.Caret(), store_.Size());
        const std::size_t line = store_.LineOf(caret);
        CaretPlace<Unit> place;
        place.x = geometry_.X(line, caret - store_.LineStart(line)) - scrollX_;
        place.top = RowTop(line);
        place.inView = line >= firstLine_ && place.top < height_ && place.x >= 0 &&
                       place.x < static_cast<Unit>(width_);
        return place;
    }
    // The caret's place held inside the view, for a system caret that tools such as a magnifier
    // follow: one out of view is hidden there, at the nearest edge, never moved off the pane.
    CaretPlace<Unit> CaretInsideView() {
        CaretPlace<Unit> place = Caret();
        place.x = std::clamp<Unit>(place.x, 0, static_cast<Unit>(width_ - 1));
        place.top = std::clamp<std::int64_t>(place.top, 0, std::max(0, height_ - lineHeight_));
        return place;
    }

    // Scrolls so that the caret is in view (ScrollToShow at the nearest edge).
    void EnsureCaretVisible() { ScrollToShow(cursor_.Caret(), ViewEdge::kNearest); }

    // Scrolls so that byte `offset` is in view; nothing moves when it is. A line above or below
    // the view comes to `edge`, as far as the text lets it; an x left or right of the view gets a
    // quarter of the view's width around it.
    void ScrollToShow(std::size_t offset, ViewEdge edge) {
        offset = std::min(offset, store_.Size());
        const std::size_t line = store_.LineOf(offset);
        const std::size_t visible = VisibleLines();
        std::size_t first = firstLine_;
        if (line < first || line >= first + visible) {
            const bool toTop =
                edge == ViewEdge::kTop || (edge == ViewEdge::kNearest && line < first);
            first = toTop ? line : line + 1 - std::min(line + 1, visible);
        }
        // The line may be wider than the estimate: measure it before holding x.
        ScrollTo(first, scrollX_);
        const Unit offsetX = geometry_.X(line, offset - store_.LineStart(line));
        const auto width = static_cast<Unit>(width_);
        Unit x = scrollX_;
        if (offsetX < x) {
            x = offsetX - width / 4;
        } else if (offsetX > x + width - 2) {
            x = offsetX - width * 3 / 4;
        }
        ScrollTo(firstLine_, x);
    }

    // Where the character at byte `offset` is drawn, in the view's coordinates and not held to
    // the view: a line break or the text's end as wide as an average character.
    ViewBox<Unit> CharacterBox(std::size_t offset) {
        offset = std::min(offset, store_.Size());
        const std::size_t line = store_.LineOf(offset);
        const std::size_t length = store_.LineLength(line);
        const std::size_t index = std::min(offset - store_.LineStart(line), length);
        const Unit x = geometry_.X(line, index);
        const Unit width =
            index < length ? geometry_.X(line, index + 1) - x : geometry_.AverageAdvance();
        return {x - scrollX_, RowTop(line), width, lineHeight_};
    }

    // Where bytes [begin, end) are drawn: one box for each line of them that reaches the view,
    // held to the view, top to bottom; none when they are all out of view. A line break in the
    // range is a blank wide, as the selection shows it; an empty range is the caret's box there,
    // `caretWidth` wide. Only the lines in view are measured, however long the range.
    std::vector<ViewBox<Unit>> RangeBoxes(std::size_t begin, std::size_t end, Unit caretWidth) {
        std::vector<ViewBox<Unit>> boxes;
        end = std::min(end, store_.Size());
        begin = std::min(begin, end);
        const std::size_t rows =
            CeilDiv(static_cast<std::size_t>(height_), static_cast<std::size_t>(lineHeight_));
        const std::size_t pastView = std::min(store_.LineCount(), firstLine_ + rows);
        const std::size_t lastLine = store_.LineOf(begin < end ? end - 1 : end);
        for (std::size_t line = std::max(store_.LineOf(begin), firstLine_);
             line <= lastLine && line < pastView; ++line) {
            const std::size_t start = store_.LineStart(line);
            const std::size_t length = store_.LineLength(line);
            Unit left = geometry_.X(line, begin > start ? begin - start : 0);
            Unit right = left + caretWidth;
            if (begin < end) {
                right = geometry_.X(line, std::min(end - start, length));
                if (end > start + length) {
                    right += geometry_.Advance(' ');  // the line break
                }
            }
            left = std::max<Unit>(left - scrollX_, 0);
            right = std::min<Unit>(right - scrollX_, static_cast<Unit>(width_));
            const std::int64_t top = RowTop(line);
            const std::int64_t bottom = std::min<std::int64_t>(top + lineHeight_, height_);
            if (right > left) {
                boxes.push_back({left, top, right - left, static_cast<int>(bottom - top)});
            }
        }
        return boxes;
    }

    // The byte offset nearest to a point of the view (a click); a point above or below the text
    // finds the first or the last line.
    std::size_t OffsetAt(Unit x, int y) {
        const std::int64_t row =
            y >= 0 ? y / lineHeight_ : -1 - (-(std::int64_t{y}) - 1) / lineHeight_;
        const auto last = static_cast<std::int64_t>(store_.LineCount()) - 1;
        const auto line = static_cast<std::size_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(firstLine_) + row, 0, last));
        return cursor_.OffsetAt(line, scrollX_ + x);
    }

    std::size_t MaxFirstLine() const {
        const std::size_t lines = store_.LineCount();
        const std::size_t visible = VisibleLines();
        return lines > visible ? lines - visible : 0;
    }
    Unit ContentWidth() const { return contentWidth_; }
    Unit MaxScrollX() const { return std::max<Unit>(0, contentWidth_ - static_cast<Unit>(width_)); }

private:
    // A line's top in the view's coordinates; negative above the view.
    std::int64_t RowTop(std::size_t line) const {
        return (static_cast<std::int64_t>(line) - static_cast<std::int64_t>(firstLine_)) *
               lineHeight_;
    }
    static std::size_t CeilDiv(std::size_t value, std::size_t divisor) {
        return value / divisor + (value % divisor != 0 ? 1 : 0);
    }
    static Unit Ceil(Unit value) {
        if constexpr (std::is_floating_point_v<Unit>) {
            return std::ceil(value);
        } else {
            return value;
        }
    }
    static Unit Round(Unit value) {
        if constexpr (std::is_floating_point_v<Unit>) {
            return std::round(value);
        } else {
            return value;
        }
    }
    // Pixels in steps of `scale` pixels, rounded to the nearest or up.
    int Steps(Unit pixels, Unit scale, bool up) const {
        Unit steps = 0;
        if constexpr (std::is_floating_point_v<Unit>) {
            steps = up ? std::ceil(pixels / scale) : std::round(pixels / scale);
        } else {
            steps =
                up ? pixels / scale + (pixels % scale != 0 ? 1 : 0) : (pixels + scale / 2) / scale;
        }
        return static_cast<int>(std::clamp<Unit>(steps, 0, static_cast<Unit>(maxScroll_)));
    }
    // Lines or pixels per step of a scroll bar: 1, unless the range is more than an int counts.
    std::size_t LineScale() const {
        return std::max<std::size_t>(1,
                                     CeilDiv(MaxFirstLine(), static_cast<std::size_t>(maxScroll_)));
    }
    Unit PixelScale() const {
        const Unit maximum = MaxScrollX();
        if constexpr (std::is_floating_point_v<Unit>) {
            return std::max<Unit>(1, std::ceil(maximum / maxScroll_));
        } else {
            return std::max<Unit>(1, maximum / maxScroll_ + (maximum % maxScroll_ != 0 ? 1 : 0));
        }
    }

    void MeasureContent() {
        Unit width = static_cast<Unit>(store_.LongestLineLength()) * geometry_.AverageAdvance();
        const std::size_t last = std::min(store_.LineCount(), firstLine_ + VisibleLines() + 1);
        for (std::size_t line = firstLine_; line < last; ++line) {
            width = std::max(width, geometry_.LineWidth(line));
        }
        contentWidth_ = Ceil(width) + 2;
        scrollX_ = std::clamp<Unit>(scrollX_, 0, MaxScrollX());
    }

    const DisplayStore& store_;
    LineGeometry<Unit>& geometry_;
    ReceiveCursor<Unit> cursor_;
    int width_ = 1;
    int height_ = 1;
    int lineHeight_ = 1;
    std::size_t firstLine_ = 0;
    std::size_t shownMaxFirstLine_ = 0;
    Unit scrollX_ = 0;
    Unit contentWidth_ = 2;
    int maxScroll_;
};

}  // namespace korvel::core

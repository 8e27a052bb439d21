/*
 * Implements Qt's accessible text interface for the receive pane. Caret and selection calls go to
 * the ReceivePane, text reads go to a ReceiveTextModel over the same display store, and geometry
 * calls convert between the pane's viewport and screen coordinates. Offsets cross between Qt's int
 * and the code's size_t through two clamping helpers, and every text query returns its range
 * through Piece, so the reported offsets and the returned text always agree.
 */
#include "receive_pane_accessible.h"

#include <algorithm>
#include <climits>

#include "receive_pane.h"

namespace korvel::ui {

namespace {

using Range = core::ReceiveTextModel::Range;
using Unit = core::ReceiveTextModel::Unit;

// Offsets beyond INT_MAX are reported as INT_MAX rather than wrapping, since Qt's interface uses
// int; 3,000,000,000 reports as 2147483647.
int ToInt(std::size_t offset) {
    return static_cast<int>(std::min<std::size_t>(offset, INT_MAX));
}

// A negative offset from a reader is read as 0, so -1 means the start of the text.
std::size_t ToOffset(int offset) {
    return static_cast<std::size_t>(std::max(offset, 0));
}

// Qt's sentences and paragraphs are the pane's lines: received text has no other structure.
Unit UnitOf(QAccessible::TextBoundaryType boundary) {
    switch (boundary) {
        case QAccessible::CharBoundary:
            return Unit::kCharacter;
        case QAccessible::WordBoundary:
            return Unit::kWord;
        default:
            return Unit::kLine;
    }
}

}  // namespace

// The model reads the store the pane draws from, so no copy of the text is kept here.
ReceivePaneAccessible::ReceivePaneAccessible(ReceivePane* pane, const core::DisplayStore& store)
    : QAccessibleWidget(pane, QAccessible::EditableText), model_(store) {}

ReceivePane* ReceivePaneAccessible::Pane() const {
    // The cast holds because the constructor hands the base a ReceivePane as its widget.
    return static_cast<ReceivePane*>(widget());
}

QAccessible::State ReceivePaneAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The role is EditableText, but these flags tell a reader it cannot change the text.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

void* ReceivePaneAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // Only the text interface is served by this object; every other interface type is left to
        // the base.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void ReceivePaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // The outputs are zeroed first, so an index other than 0, or no selection, reads as the empty
    // range 0..0.
    if (selectionIndex == 0 && Pane()->HasSelection()) {
        const auto [begin, end] = Pane()->Selection();
        *startOffset = ToInt(begin);
        *endOffset = ToInt(end);
    }
}

int ReceivePaneAccessible::selectionCount() const {
    return Pane()->HasSelection() ? 1 : 0;
}

void ReceivePaneAccessible::addSelection(int startOffset, int endOffset) {
    // The pane has at most one selection, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void ReceivePaneAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // An empty selection at the caret clears the selection and leaves the caret where it was.
        Pane()->Select(Pane()->Caret(), Pane()->Caret());
    }
}

void ReceivePaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // Select takes the start as anchor and the end as caret, so the caret lands at endOffset.
        Pane()->Select(ToOffset(startOffset), ToOffset(endOffset));
    }
}

int ReceivePaneAccessible::cursorPosition() const {
    return ToInt(Pane()->Caret());
}

void ReceivePaneAccessible::setCursorPosition(int position) {
    // Anchor and caret are the same offset, so placing the cursor also drops any selection.
    Pane()->Select(ToOffset(position), ToOffset(position));
}

// The text of a text box is read through the text interface, piece by piece; as a value it would
// be the whole pane at every question.
QString ReceivePaneAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
}

QString ReceivePaneAccessible::text(int startOffset, int endOffset) const {
    const std::u16string text = model_.Text(ToOffset(startOffset), ToOffset(endOffset));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ReceivePaneAccessible::Piece(Range range, int* startOffset, int* endOffset) const {
    *startOffset = ToInt(range.begin);
    *endOffset = ToInt(range.end);
    // The text is read between the clamped offsets just written, not the model's raw range.
    return text(*startOffset, *endOffset);
}

QString ReceivePaneAccessible::textBeforeOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        // Without a boundary, "before" is everything from the start up to the offset.
        return Piece({0, ToOffset(offset)}, startOffset, endOffset);
    }
    return Piece(model_.PieceBefore(ToOffset(offset), UnitOf(boundaryType)), startOffset,
                 endOffset);
}

QString ReceivePaneAccessible::textAfterOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        // Without a boundary, "after" runs from the offset to the end of the text.
        return Piece({ToOffset(offset), model_.CharacterCount()}, startOffset, endOffset);
    }
    return Piece(model_.PieceAfter(ToOffset(offset), UnitOf(boundaryType)), startOffset, endOffset);
}

QString ReceivePaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        // Without a boundary, the piece at any offset is the whole text.
        return Piece({0, model_.CharacterCount()}, startOffset, endOffset);
    }
    return Piece(model_.PieceAt(ToOffset(offset), UnitOf(boundaryType)), startOffset, endOffset);
}

int ReceivePaneAccessible::characterCount() const {
    return ToInt(model_.CharacterCount());
}

QRect ReceivePaneAccessible::characterRect(int offset) const {
    // The rectangle is rounded outward to whole pixels, then only its top-left corner is mapped to
    // the screen; its size stays the same.
    const QRect inView = Pane()->CharacterRect(ToOffset(offset)).toAlignedRect();
    return {Pane()->viewport()->mapToGlobal(inView.topLeft()), inView.size()};
}

int ReceivePaneAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inView = Pane()->viewport()->mapFromGlobal(point);
    // A point outside the viewport yields -1, meaning no character there.
    if (!Pane()->viewport()->rect().contains(inView)) {
        return -1;
    }
    return ToInt(Pane()->OffsetAtPoint(inView));
}

// The substring's start comes into view; the user's caret and selection stay.
void ReceivePaneAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    // Only the start is brought into view; the end index is not used.
    Pane()->ScrollIntoView(ToOffset(startIndex));
}

// The pane has one font and no formatting.
QString ReceivePaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    // A single run with no attributes covers the whole text.
    return QString();
}

}  // namespace korvel::ui

/*
 * Shows the display store in a scroll area whose parts share one store and one set of metrics.
 * LineMetrics measures the font, the view lays out rows and holds the scroll position and the
 * cursor, LinePainter draws each row, and events_ is told of appends, replacements and caret
 * moves. Each change keeps one order: the view is told first, the scroll bars are then set from
 * the view's state, and the viewport is repainted. The bars feed the view only when the user moves
 * them.
 */
#include "receive_pane.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

#include "accessible_factory.h"
#include "cp1250_text.h"

namespace korvel::ui {

namespace {

// setValue comes last, so Qt clamps it to the range just set.
void Show(QScrollBar& bar, const core::ScrollBarState& state) {
    bar.setRange(0, state.maximum);
    bar.setPageStep(state.page);
    bar.setSingleStep(state.step);
    bar.setValue(state.position);
}

}  // namespace

ReceivePane::ReceivePane(const core::DisplayStore& store, QWidget* parent)
    : QAbstractScrollArea(parent),
      store_(store),
      metrics_(store),
      painter_(store, metrics_),
      view_(store, metrics_),
      events_(*this, store) {
    InstallAccessibleFactory();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // The pane takes no typed text, only caret keys, so input methods stay off.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The view gets the viewport's size before ApplyFont sets the scroll bars from it.
    view_.Resize(viewport()->width(), viewport()->height());
    ApplyFont();
}

// repaint paints at once, while update lets Qt merge the repaint with later ones; the caller
// chooses between showing this append now and batching it.
void ReceivePane::ContentAppended(bool redrawNow) {
    view_.ContentAppended();
    ShowScrollBars();
    if (redrawNow) {
        viewport()->repaint();
    } else {
        viewport()->update();
    }
    events_.Appended();
}

void ReceivePane::ContentReplaced() {
    view_.ContentReplaced();
    ShowScrollBars();
    viewport()->update();
    events_.Replaced();
}

void ReceivePane::Select(std::size_t anchor, std::size_t caret) {
    // The anchor is placed without extending, then the caret extends from it: Select(5, 2) selects
    // between offsets 2 and 5 with the caret at 2.
    view_.Cursor().MoveTo(anchor, false);
    MoveCaret(caret, true);
}

QRectF ReceivePane::CharacterRect(std::size_t offset) {
    const core::ViewBox<qreal> box = view_.CharacterBox(offset);
    // The view's box has a fractional left and width, and a whole-pixel top and height.
    return {box.left, static_cast<qreal>(box.top), box.width, static_cast<qreal>(box.height)};
}

void ReceivePane::ScrollIntoView(std::size_t offset) {
    view_.ScrollToShow(offset, core::ViewEdge::kNearest);
    ShowScrollBars();
    viewport()->update();
}

std::pair<std::size_t, std::size_t> ReceivePane::Selection() const {
    return view_.Cursor().Selection();
}

QString ReceivePane::SelectedText() const {
    const auto [begin, end] = Selection();
    return CopiedText(store_, begin, end);
}

void ReceivePane::SelectAll() {
    view_.Cursor().SelectAll();
    viewport()->update();
    events_.CaretMoved(view_.Cursor().Caret(), view_.Cursor().Selection());
}

void ReceivePane::CopySelection() const {
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

QRectF ReceivePane::CaretRect() {
    const core::CaretPlace<qreal> caret = view_.Caret();
    // The caret is one pixel wide and a full line high, at the view's fractional x.
    return {caret.x, static_cast<qreal>(caret.top), 1, static_cast<qreal>(view_.LineHeight())};
}

std::size_t ReceivePane::FirstVisibleLine() const {
    return view_.FirstLine();
}

bool ReceivePane::AtEnd() const {
    return view_.AtEnd();
}

void ReceivePane::ApplyFont() {
    drawFont_ = font();
    drawFont_.setKerning(false);  // keeps every position the plain sum of per-byte advances
    metrics_.SetFont(drawFont_);
    painter_.SetFont(drawFont_);
    // The view takes the new line height before the bars are set, because the rows' pixel size has
    // changed.
    view_.SetLineHeight(metrics_.LineHeight());
    ShowScrollBars();
    viewport()->update();
}

void ReceivePane::ShowScrollBars() {
    // While this is set, scrollContentsBy ignores the changes that setRange and setValue cause. It
    // reads both bars, so reacting while the vertical bar is already new and the horizontal one
    // still old would push a stale position back into the view.
    const QScopedValueRollback showing(showingScrollBars_, true);
    Show(*verticalScrollBar(), view_.Bar(core::ScrollAxis::kVertical));
    Show(*horizontalScrollBar(), view_.Bar(core::ScrollAxis::kHorizontal));
}

std::size_t ReceivePane::OffsetAt(QPoint point) {
    return view_.OffsetAt(point.x(), point.y());
}

void ReceivePane::MoveCaret(std::size_t offset, bool extend) {
    view_.Cursor().MoveTo(offset, extend);
    CaretMoved();
}

void ReceivePane::CaretMoved() {
    // Scrolls to the caret before the bars are set, so they show the new position.
    view_.EnsureCaretVisible();
    ShowScrollBars();
    viewport()->update();
    events_.CaretMoved(view_.Cursor().Caret(), view_.Cursor().Selection());
}

bool ReceivePane::MoveCaretByKey(const QKeyEvent& event) {
    core::CaretKey key{};
    switch (event.key()) {
        case Qt::Key_Left:
            key = core::CaretKey::kLeft;
            break;
        case Qt::Key_Right:
            key = core::CaretKey::kRight;
            break;
        case Qt::Key_Up:
            key = core::CaretKey::kUp;
            break;
        case Qt::Key_Down:
            key = core::CaretKey::kDown;
            break;
        case Qt::Key_PageUp:
            key = core::CaretKey::kPageUp;
            break;
        case Qt::Key_PageDown:
            key = core::CaretKey::kPageDown;
            break;
        case Qt::Key_Home:
            key = core::CaretKey::kHome;
            break;
        case Qt::Key_End:
            key = core::CaretKey::kEnd;
            break;
        default:
            return false;
    }
    // Shift extends the selection, Ctrl goes with the key, and the visible line count is passed
    // along for the page keys.
    view_.Cursor().MoveByKey(key, event.modifiers().testFlag(Qt::ShiftModifier),
                             event.modifiers().testFlag(Qt::ControlModifier), view_.VisibleLines());
    CaretMoved();
    return true;
}

void ReceivePane::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(drawFont_);
    // One View for every row: the scroll offset, width and line height stay the same during a
    // paint.
    const LinePainter::View view{view_.ScrollX(), view_.ViewWidth(), view_.LineHeight()};
    for (const core::PaintRow<qreal>& row : view_.Rows()) {
        painter_.Paint(painter, palette(), row, view);
    }
    // The caret shows only while the pane has focus; the focus handlers repaint to show or hide
    // it.
    if (hasFocus()) {
        painter.fillRect(CaretRect(), palette().color(QPalette::Text));
    }
}

void ReceivePane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    view_.Resize(viewport()->width(), viewport()->height());
    ShowScrollBars();
}

void ReceivePane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    }
}

// The user moved a scroll bar (its arrows, track, thumb or the wheel).
void ReceivePane::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (!showingScrollBars_) {
        // Both axes are read, because Qt calls this for either bar; the bars are then set back
        // from the view's state.
        view_.ScrollToPosition(core::ScrollAxis::kVertical, verticalScrollBar()->value());
        view_.ScrollToPosition(core::ScrollAxis::kHorizontal, horizontalScrollBar()->value());
        ShowScrollBars();
    }
    // Repaints after the user's scroll and the view's own alike.
    viewport()->update();
}

void ReceivePane::keyPressEvent(QKeyEvent* event) {
    // Copy and Select All are checked before the caret keys; any other key goes to the base class.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (!MoveCaretByKey(*event)) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ReceivePane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A click moves the caret there; with Shift it extends the selection from the anchor instead.
    MoveCaret(OffsetAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
}

void ReceivePane::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the left button extends the selection; moves without it are ignored.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        MoveCaret(OffsetAt(event->position().toPoint()), true);
    }
}

void ReceivePane::mouseReleaseEvent(QMouseEvent* event) {
    // Taken here, so the release does not pass on to the parent; the selection was already made by
    // press and move.
    event->accept();
}

void ReceivePane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Copy is enabled only with a selection and Select All only with stored bytes; a menu closed
    // without a choice returns null, which matches neither action.
    QAction* copy = menu.addAction(QStringLiteral("Kopírovat"));
    copy->setEnabled(HasSelection());
    QAction* selectAll = menu.addAction(QStringLiteral("Vybrat vše"));
    selectAll->setEnabled(!store_.Empty());
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy) {
        CopySelection();
    } else if (chosen == selectAll) {
        SelectAll();
    }
}

void ReceivePane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ReceivePane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace korvel::ui

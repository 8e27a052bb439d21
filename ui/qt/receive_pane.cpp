#include "receive_pane.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "accessible_factory.h"
#include "copied_text.h"

namespace korvel::ui {

namespace {

constexpr int kMaxScroll = std::numeric_limits<int>::max() / 2;

int ClampToScroll(double value) {
    return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(kMaxScroll)));
}

}  // namespace

ReceivePane::ReceivePane(const core::DisplayStore& store, QWidget* parent)
    : QAbstractScrollArea(parent),
      store_(store),
      metrics_(store),
      painter_(store, metrics_),
      cursor_(store, metrics_),
      events_(*this, store) {
    InstallAccessibleFactory();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    ApplyFont();
}

void ReceivePane::ContentAppended(bool redrawNow) {
    cursor_.KeepInText();
    const bool follow = AtEnd() && !HasSelection();
    UpdateScrollRanges();
    if (follow) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    if (redrawNow) {
        viewport()->repaint();
    } else {
        viewport()->update();
    }
    events_.Appended();
}

void ReceivePane::ContentReplaced() {
    cursor_.Reset();
    metrics_.Reset();
    verticalScrollBar()->setValue(0);
    SetScrollX(0);
    UpdateScrollRanges();
    viewport()->update();
    events_.Replaced();
}

void ReceivePane::Select(std::size_t anchor, std::size_t caret) {
    cursor_.MoveTo(anchor, false);
    MoveCaret(caret, true);
}

QRectF ReceivePane::CharacterRect(std::size_t offset) {
    offset = std::min(offset, store_.Size());
    const std::size_t line = store_.LineOf(offset);
    const std::size_t index = std::min(offset - store_.LineStart(line), store_.LineLength(line));
    const qreal x = metrics_.X(line, index);
    const qreal width = index < store_.LineLength(line) ? metrics_.X(line, index + 1) - x
                                                        : metrics_.AverageAdvance();
    const double row = static_cast<double>(line) - static_cast<double>(FirstVisibleLine());
    return {x - ScrollX(), row * LineHeight(), width, static_cast<qreal>(LineHeight())};
}

std::pair<std::size_t, std::size_t> ReceivePane::Selection() const {
    return cursor_.Selection();
}

QString ReceivePane::SelectedText() const {
    const auto [begin, end] = Selection();
    return CopiedText(store_, begin, end);
}

void ReceivePane::SelectAll() {
    cursor_.SelectAll();
    viewport()->update();
    events_.CaretMoved(cursor_.Caret(), cursor_.Selection());
}

void ReceivePane::CopySelection() const {
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

QRectF ReceivePane::CaretRect() {
    const std::size_t line = store_.LineOf(cursor_.Caret());
    const qreal x = metrics_.X(line, cursor_.Caret() - store_.LineStart(line)) - ScrollX();
    const double row = static_cast<double>(line) - static_cast<double>(FirstVisibleLine());
    return {x, row * LineHeight(), 1, static_cast<qreal>(LineHeight())};
}

std::size_t ReceivePane::FirstVisibleLine() const {
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

bool ReceivePane::AtEnd() const {
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void ReceivePane::ApplyFont() {
    drawFont_ = font();
    drawFont_.setKerning(false);  // keeps every position the plain sum of per-byte advances
    metrics_.SetFont(drawFont_);
    painter_.SetFont(drawFont_);
    UpdateScrollRanges();
    viewport()->update();
}

int ReceivePane::LineHeight() const {
    return std::max(1, QFontMetrics(drawFont_).lineSpacing());
}

int ReceivePane::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

void ReceivePane::UpdateScrollRanges() {
    QScrollBar* bar = verticalScrollBar();
    const std::size_t lines = store_.LineCount();
    const auto visible = static_cast<std::size_t>(VisibleLines());
    bar->setSingleStep(1);
    bar->setPageStep(static_cast<int>(visible));
    bar->setRange(0, ClampToScroll(lines > visible ? static_cast<double>(lines - visible) : 0.0));
    UpdateHorizontalRange();
}

void ReceivePane::UpdateHorizontalRange() {
    // The longest line at an average width, widened to the exact width of the lines in view.
    double width = static_cast<double>(store_.LongestLineLength()) * metrics_.AverageAdvance();
    const std::size_t first = FirstVisibleLine();
    const std::size_t last =
        std::min(store_.LineCount(), first + static_cast<std::size_t>(VisibleLines()) + 1);
    for (std::size_t line = first; line < last; ++line) {
        width = std::max(width, metrics_.LineWidth(line));
    }
    QScrollBar* bar = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    const double scrolled = std::max(0.0, std::ceil(width) + 2 - viewWidth);
    // A scroll bar counts in int: past that, one step of it stands for several pixels, so the
    // end of the longest line stays within reach.
    const qreal x = ScrollX();
    scrollScale_ = std::max(1.0, std::ceil(scrolled / kMaxScroll));
    bar->setPageStep(std::max(1, qRound(viewWidth / scrollScale_)));
    bar->setSingleStep(std::max(1, qRound(metrics_.AverageAdvance() * 2 / scrollScale_)));
    bar->setRange(0, ClampToScroll(std::ceil(scrolled / scrollScale_)));
    SetScrollX(x);
}

qreal ReceivePane::ScrollX() const {
    return horizontalScrollBar()->value() * scrollScale_;
}

void ReceivePane::SetScrollX(qreal x) {
    horizontalScrollBar()->setValue(ClampToScroll(std::round(x / scrollScale_)));
}

std::size_t ReceivePane::OffsetAt(QPoint point) {
    const int height = LineHeight();
    const long long row = point.y() >= 0 ? point.y() / height : -1 - (-point.y() - 1) / height;
    const long long last = static_cast<long long>(store_.LineCount()) - 1;
    const auto line = static_cast<std::size_t>(
        std::clamp(static_cast<long long>(FirstVisibleLine()) + row, 0LL, last));
    const qreal x = point.x() + ScrollX();
    return store_.LineStart(line) + metrics_.NearestIndex(line, x);
}

void ReceivePane::MoveCaret(std::size_t offset, bool extend) {
    cursor_.MoveTo(offset, extend);
    CaretMoved();
}

void ReceivePane::CaretMoved() {
    EnsureCaretVisible();
    viewport()->update();
    events_.CaretMoved(cursor_.Caret(), cursor_.Selection());
}

void ReceivePane::EnsureCaretVisible() {
    const std::size_t line = store_.LineOf(cursor_.Caret());
    QScrollBar* vertical = verticalScrollBar();
    const auto visible = static_cast<std::size_t>(VisibleLines());
    if (line < FirstVisibleLine()) {
        vertical->setValue(ClampToScroll(static_cast<double>(line)));
    } else if (line >= FirstVisibleLine() + visible) {
        vertical->setValue(ClampToScroll(static_cast<double>(line - visible + 1)));
    }
    const int viewWidth = viewport()->width();
    const qreal x = metrics_.X(line, cursor_.Caret() - store_.LineStart(line));
    if (x < ScrollX()) {
        SetScrollX(x - viewWidth / 4.0);
    } else if (x > ScrollX() + viewWidth - 2) {
        SetScrollX(x - viewWidth * 3 / 4.0);
    }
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
    cursor_.MoveByKey(key, event.modifiers().testFlag(Qt::ShiftModifier),
                      event.modifiers().testFlag(Qt::ControlModifier),
                      static_cast<std::size_t>(VisibleLines()));
    CaretMoved();
    return true;
}

void ReceivePane::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(drawFont_);
    const int height = LineHeight();
    const std::size_t first = FirstVisibleLine();
    const std::size_t rows = static_cast<std::size_t>(viewport()->height() / height) + 2;
    const std::size_t last = std::min(store_.LineCount(), first + rows);
    const LinePainter::View view{ScrollX(), viewport()->width(), height};
    for (std::size_t line = first; line < last; ++line) {
        painter_.Paint(painter, palette(), line, static_cast<int>(line - first) * height,
                       Selection(), view);
    }
    if (hasFocus()) {
        painter.fillRect(CaretRect(), palette().color(QPalette::Text));
    }
}

void ReceivePane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void ReceivePane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    }
}

void ReceivePane::scrollContentsBy(int /*dx*/, int dy) {
    if (dy != 0) {
        UpdateHorizontalRange();  // the lines now in view may be wider than the estimate
    }
    viewport()->update();
}

void ReceivePane::keyPressEvent(QKeyEvent* event) {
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
    MoveCaret(OffsetAt(event->position().toPoint()),
              event->modifiers().testFlag(Qt::ShiftModifier));
}

void ReceivePane::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        MoveCaret(OffsetAt(event->position().toPoint()), true);
    }
}

void ReceivePane::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ReceivePane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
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

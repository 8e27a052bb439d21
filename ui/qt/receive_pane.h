#pragma once

#include <QAbstractScrollArea>
#include <cstddef>
#include <utility>

#include "display_store.h"
#include "line_metrics.h"
#include "line_painter.h"
#include "receive_pane_events.h"
#include "receive_view.h"

namespace korvel::ui {

// The receive pane: a locked multi-line text box that draws straight from the display store.
// It keeps no copy of the text: it lays out and paints only the visible lines, decoding
// Windows-1250 as it paints. Lines do not wrap; both scroll bars are always shown. The user can
// scroll, select with the mouse or the keyboard, copy and select all, but never change the text.
// Positions (caret, selection) are byte offsets into the store. What it shows where is the core's
// ReceiveView's to decide, as for the Windows window; the pane maps its events onto it and paints.
class ReceivePane : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReceivePane(const core::DisplayStore& store, QWidget* parent = nullptr);

    // After bytes were appended to the store: the scroll ranges grow, and the view follows the
    // end when it was at the end and nothing is selected. With `redrawNow` the pane redraws
    // before this returns (as after a line break); otherwise it asks for one repaint.
    void ContentAppended(bool redrawNow = false);
    // Before the store's text is cleared, so that a screen reader hears what goes.
    void ContentClearing() { events_.Clearing(); }
    // After the store's text was replaced: selection and view start over.
    void ContentReplaced();

    // For the pane's accessible interface (receive_pane_accessible.h).
    const core::DisplayStore& Store() const { return store_; }
    std::size_t Caret() const { return view_.Cursor().Caret(); }
    // Selects [anchor, caret) as the mouse would, the caret in view.
    void Select(std::size_t anchor, std::size_t caret);
    // Where the character at `offset` is drawn, in the viewport's coordinates.
    QRectF CharacterRect(std::size_t offset);
    std::size_t OffsetAtPoint(QPoint viewportPoint) { return OffsetAt(viewportPoint); }
    // Scrolls so that `offset` is in view, as little as it takes; the caret and the selection
    // stay where the user left them.
    void ScrollIntoView(std::size_t offset);

    bool HasSelection() const { return view_.Cursor().HasSelection(); }
    // The selection as [begin, end) byte offsets.
    std::pair<std::size_t, std::size_t> Selection() const;
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;

    // Where the caret is drawn while the pane has the focus, in the viewport's coordinates; it
    // may lie outside the viewport.
    QRectF CaretRect();

    std::size_t FirstVisibleLine() const;
    bool AtEnd() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyFont();
    // Shows the view's scroll ranges and positions on the scroll bars.
    void ShowScrollBars();
    std::size_t OffsetAt(QPoint point);
    // Moves the caret; with `extend` the anchor stays and the selection grows or shrinks.
    void MoveCaret(std::size_t offset, bool extend);
    // Brings the moved caret into view and repaints.
    void CaretMoved();
    bool MoveCaretByKey(const QKeyEvent& event);

    const core::DisplayStore& store_;
    LineMetrics metrics_;
    LinePainter painter_;
    QFont drawFont_;
    core::ReceiveView<qreal> view_;
    // Set while the scroll bars are being set from the view, whose position they already hold.
    bool showingScrollBars_ = false;
    ReceivePaneEvents events_;
};

}  // namespace korvel::ui

#pragma once

#include <QAccessibleWidget>

#include "receive_text_model.h"

namespace korvel::ui {

class ReceivePane;

// The receive pane as a screen reader sees it (AT-SPI on Linux): a read-only multi-line text,
// the role and states Qt gives a read-only text box, named by the caption above it. Its text
// interface reads the display store through ReceiveTextModel, so offsets count characters as
// shown, and a piece of text is built only when a reader asks for it. The pane's events are in
// ReceivePaneEvents; InstallAccessibleFactory makes Qt use this interface.
class ReceivePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ReceivePaneAccessible(ReceivePane* pane, const core::DisplayStore& store);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ReceivePane* Pane() const;
    // A piece of text found by the model, with its offsets.
    QString Piece(core::ReceiveTextModel::Range range, int* startOffset, int* endOffset) const;

    core::ReceiveTextModel model_;
};

}  // namespace korvel::ui

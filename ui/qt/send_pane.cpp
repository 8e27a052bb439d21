#include "send_pane.h"

#include <QInputMethodEvent>
#include <QScopedValueRollback>

namespace korvel::ui {

SendPane::SendPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!preeditOnly_) {
            emit Change();
        }
    });
}

void SendPane::inputMethodEvent(QInputMethodEvent* event) {
    // Without a committed text and without a replacement of text around the caret, the event
    // only draws the preedit text, which is not part of the pane's text.
    const QScopedValueRollback preeditOnly(
        preeditOnly_, event->commitString().isEmpty() && event->replacementLength() == 0);
    QPlainTextEdit::inputMethodEvent(event);
}

}  // namespace korvel::ui

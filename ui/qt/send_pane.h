#pragma once

#include <QPlainTextEdit>

class QInputMethodEvent;

namespace korvel::ui {

// The send pane: a multi-line text box whose long lines wrap, with a vertical scroll bar only.
// Change() is raised at once after every change of its text, by the user or by the program,
// and only then: an input method that merely shows or withdraws its preedit text (a dead key's
// accent waiting for its letter) changes nothing, though the text box reports a change for it.
class SendPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SendPane(QWidget* parent = nullptr);

signals:
    void Change();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool preeditOnly_ = false;
};

}  // namespace korvel::ui

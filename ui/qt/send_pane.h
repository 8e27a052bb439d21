#pragma once

#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "send_pane_line_ends.h"

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace korvel::ui {

// The send pane: a multi-line text box whose long lines wrap, with a vertical scroll bar only.
// Change() is raised at once after every change of its text, by the user or by the program,
// and only then: an input method that merely shows or withdraws its preedit text (a dead key's
// accent waiting for its letter) changes nothing, though the text box reports a change for it.
// It keeps the line ends the user put in (SendPaneLineEnds), so that Tail() reads the text as a
// plain text box would hold it.
class SendPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SendPane(QWidget* parent = nullptr);

    // The end of the text as the send rule reads it (see SendPaneTail).
    std::string Tail() const;
    const SendPaneLineEnds& LineEnds() const { return lineEnds_; }

signals:
    void Change();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The document's text changed at `position`: `removed` characters gave way to `added`.
    void ContentsChange(int position, int removed, int added);

    bool preeditOnly_ = false;
    SendPaneLineEnds lineEnds_;
    int blockCount_ = 1;
    // While a key or a paste edits the text: a change of as many characters as it replaces is a
    // real one then, not the text box redrawing a paragraph (as for an input method's preedit).
    bool editing_ = false;
    // The line ends of the text being pasted, in order.
    std::vector<LineEnd> pasted_;
};

}  // namespace korvel::ui

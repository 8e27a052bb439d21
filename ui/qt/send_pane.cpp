#include "send_pane.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <utility>

#include "send_pane_tail.h"

namespace korvel::ui {

SendPane::SendPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    blockCount_ = document()->blockCount();
    lineEnds_.Reset(static_cast<std::size_t>(blockCount_ - 1));
    // Connected before textChanged is raised for the same change, so Change() reads the record
    // of this change.
    connect(document(), &QTextDocument::contentsChange, this, &SendPane::ContentsChange);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!preeditOnly_) {
            emit Change();
        }
    });
}

std::string SendPane::Tail() const {
    return SendPaneTail(*document(), lineEnds_);
}

void SendPane::inputMethodEvent(QInputMethodEvent* event) {
    // Without a committed text and without a replacement of text around the caret, the event
    // only draws the preedit text, which is not part of the pane's text.
    const QScopedValueRollback preeditOnly(
        preeditOnly_, event->commitString().isEmpty() && event->replacementLength() == 0);
    QPlainTextEdit::inputMethodEvent(event);
}

void SendPane::keyPressEvent(QKeyEvent* event) {
    const QScopedValueRollback editing(editing_, true);
    QPlainTextEdit::keyPressEvent(event);
}

void SendPane::insertFromMimeData(const QMimeData* source) {
    const QScopedValueRollback editing(editing_, true);
    const QString text = source->text();
    pasted_ = SendPaneLineEnds::Of(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                            static_cast<std::size_t>(text.size())));
    QPlainTextEdit::insertFromMimeData(source);
    pasted_.clear();
}

void SendPane::ContentsChange(int position, int removed, int added) {
    const QTextDocument& text = *document();
    const int blocks = text.blockCount();
    const bool changed = editing_ || removed != added || blocks != blockCount_;
    const int oldBlocks = std::exchange(blockCount_, blocks);
    if (!changed) {
        return;  // a paragraph redrawn, its text as it was
    }
    // The paragraph breaks now in [position, position + added): each ends a paragraph that has
    // one after it.
    const QTextBlock first = text.findBlock(position);
    std::size_t addedBreaks = 0;
    for (QTextBlock block = first; block.isValid() && block.next().isValid();
         block = block.next()) {
        const int separator = block.position() + block.length() - 1;
        if (separator >= position + added) {
            break;
        }
        addedBreaks += separator >= position ? 1 : 0;
    }
    const long removedBreaks = static_cast<long>(addedBreaks) - (blocks - oldBlocks);
    if (!first.isValid() || removedBreaks < 0) {
        lineEnds_.Reset(static_cast<std::size_t>(blocks - 1));  // not a change this reads
        return;
    }
    std::vector<LineEnd> ends = pasted_.size() == addedBreaks
                                    ? std::exchange(pasted_, {})
                                    : std::vector<LineEnd>(addedBreaks, LineEnd::kCrLf);
    lineEnds_.Replace(static_cast<std::size_t>(first.blockNumber()),
                      static_cast<std::size_t>(removedBreaks), ends);
    if (lineEnds_.Size() != static_cast<std::size_t>(blocks - 1)) {
        lineEnds_.Reset(static_cast<std::size_t>(blocks - 1));
    }
}

}  // namespace korvel::ui

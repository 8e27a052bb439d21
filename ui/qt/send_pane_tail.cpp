#include "send_pane_tail.h"

#include <QTextDocument>
#include <algorithm>

#include "byte_text.h"

namespace korvel::ui {

std::string SendPaneTail(const QTextDocument& document, const SendPaneLineEnds& lineEnds) {
    std::u16string reversed;
    // The document always ends with the separator that closes its last block; that one is not text.
    int position = document.characterCount() - 2;
    std::size_t paragraph = static_cast<std::size_t>(document.blockCount() - 1);
    while (position >= 0 && reversed.size() < core::kSendTailUnits) {
        const QChar character = document.characterAt(position--);
        if (character == QChar::ParagraphSeparator && paragraph > 0) {
            --paragraph;
            const std::u16string_view end = paragraph < lineEnds.Size()
                                                ? SendPaneLineEnds::Text(lineEnds.After(paragraph))
                                                : u"\r\n";
            reversed.append(end.rbegin(), end.rend());
        } else if (character == QChar::LineSeparator) {
            reversed += u"\n\r";  // a line break within a paragraph, Shift+Enter's
        } else {
            reversed += character.unicode();
        }
    }
    std::reverse(reversed.begin(), reversed.end());
    return core::SendTail(reversed);
}

}  // namespace korvel::ui

#include "send_pane_tail.h"

#include <QTextDocument>
#include <algorithm>

#include "byte_sender.h"
#include "cp1250.h"

namespace korvel::ui {

namespace {

bool IsLineBreak(QChar character) {
    return character == QChar::ParagraphSeparator || character == QChar::LineSeparator ||
           character == u'\n' || character == u'\r';
}

}  // namespace

std::string SendPaneTail(const QTextDocument& document) {
    std::string reversed;
    // The document always ends with the separator that closes its last block; that one is not text.
    int position = document.characterCount() - 2;
    while (position >= 0 && reversed.size() < core::kSendTailLength) {
        const QChar character = document.characterAt(position--);
        if (IsLineBreak(character)) {
            reversed += "\n\r";
            continue;
        }
        char32_t code = character.unicode();
        if (character.isLowSurrogate() && position >= 0) {
            const QChar high = document.characterAt(position);
            if (high.isHighSurrogate()) {
                code = QChar::surrogateToUcs4(high, character);
                --position;
            }
        }
        reversed += static_cast<char>(core::EncodeCp1250(code));
    }
    std::reverse(reversed.begin(), reversed.end());
    if (reversed.size() > core::kSendTailLength) {
        reversed.erase(0, reversed.size() - core::kSendTailLength);
    }
    return reversed;
}

}  // namespace korvel::ui

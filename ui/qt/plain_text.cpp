/*
 * Wraps Qt's conversion of plain text into markup, with whitespace handled normally.
 */
#include "plain_text.h"

#include <QTextDocument>

namespace korvel::ui {

QString PlainTextTooltip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace korvel::ui

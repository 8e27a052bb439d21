#include "plain_text.h"

namespace korvel::ui {

QString PlainTextTooltip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
}

}  // namespace korvel::ui

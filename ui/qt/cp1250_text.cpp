#include "cp1250_text.h"

#include <QList>

#include "cp1250.h"

namespace korvel::ui {

std::string ToCp1250(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t character : text.toUcs4()) {
        bytes.push_back(static_cast<char>(core::EncodeCp1250(character)));
    }
    return bytes;
}

QString FromCp1250(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char byte : bytes) {
        text.append(
            QChar(static_cast<char16_t>(core::DecodeCp1250(static_cast<std::uint8_t>(byte)))));
    }
    return text;
}

}  // namespace korvel::ui

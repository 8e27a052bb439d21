#include "cp1250_text.h"

#include <QList>
#include <array>

#include "cp1250.h"

namespace korvel::ui {

namespace {

// The code page as a table: a received text of many megabytes is turned into characters at
// copy time, one lookup per byte.
const std::array<char16_t, 256>& DecodeTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> decoded{};
        for (std::size_t byte = 0; byte < decoded.size(); ++byte) {
            // Every character of the code page lies in the Basic Multilingual Plane.
            decoded[byte] =
                static_cast<char16_t>(core::DecodeCp1250(static_cast<std::uint8_t>(byte)));
        }
        return decoded;
    }();
    return table;
}

}  // namespace

QChar Cp1250Char(std::uint8_t byte) {
    return QChar(DecodeTable()[byte]);
}

std::string ToCp1250(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t character : text.toUcs4()) {
        bytes.push_back(static_cast<char>(core::EncodeCp1250(character)));
    }
    return bytes;
}

QString FromCp1250(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    FromCp1250(bytes, text.data());
    return text;
}

QChar* FromCp1250(std::string_view bytes, QChar* out) {
    const auto& table = DecodeTable();
    for (char byte : bytes) {
        *out++ = QChar(table[static_cast<std::uint8_t>(byte)]);
    }
    return out;
}

}  // namespace korvel::ui

#include "line_metrics.h"

#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cstddef>

#include "cp1250_text.h"

namespace korvel::ui {

LineMetrics::LineMetrics(const core::DisplayStore& store) : LineGeometry(store) {
    SetFont(QFont());
}

QChar LineMetrics::Glyph(std::uint8_t byte) {
    if (byte < 0x20) {
        return QChar(static_cast<char16_t>(0x2400 + byte));  // U+2400 SYMBOL FOR NULL and on
    }
    if (byte == 0x7F) {
        return QChar(static_cast<char16_t>(0x2421));  // SYMBOL FOR DELETE
    }
    const QChar character = Cp1250Char(byte);
    if (character.unicode() >= 0x80 && character.unicode() < 0xA0) {
        return QChar(QChar::ReplacementCharacter);
    }
    return character;
}

bool LineMetrics::IsControl(std::uint8_t byte) {
    if (byte == kTab) {
        return false;
    }
    const char16_t character = Cp1250Char(byte).unicode();
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

void LineMetrics::SetFont(const QFont& font) {
    const QFontMetricsF metrics(font);
    controlFont_ = font;
    controlFont_.setPointSizeF(std::max<qreal>(5, font.pointSizeF() * 0.55));
    const qreal controlAdvance =
        QFontMetricsF(controlFont_).horizontalAdvance(QStringLiteral("00")) + 4;
    std::array<qreal, 256> advances{};
    for (std::size_t byte = 0; byte < advances.size(); ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        advances[byte] = IsControl(code) ? controlAdvance : metrics.horizontalAdvance(Glyph(code));
    }
    SetAdvances(advances, metrics.averageCharWidth());
}

}  // namespace korvel::ui

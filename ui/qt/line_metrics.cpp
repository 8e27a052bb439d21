/*
 * Measures the pane's font for core::LineGeometry: a line height, and a 256-entry table of
 * per-byte advances in which each box byte is as wide as two hex digits in the smaller box font
 * plus 4 pixels.
 */
#include "line_metrics.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "byte_text.h"

namespace korvel::ui {

LineMetrics::LineMetrics(const core::DisplayStore& store) : LineGeometry(store) {
    SetFont(QFont());
}

void LineMetrics::SetFont(const QFont& font) {
    const QFontMetricsF metrics(font);
    lineHeight_ = std::max(1, QFontMetrics(font).lineSpacing());
    controlFont_ = font;
    // At least 5 points: a 12-point font gives 6.6, an 8-point one gives 5.
    controlFont_.setPointSizeF(std::max<qreal>(5, font.pointSizeF() * 0.55));
    const qreal controlAdvance =
        QFontMetricsF(controlFont_).horizontalAdvance(QStringLiteral("00")) + 4;
    std::array<qreal, 256> advances{};
    for (std::size_t byte = 0; byte < advances.size(); ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        advances[byte] = core::ShowsAsBox(code)
                             ? controlAdvance
                             : metrics.horizontalAdvance(QChar(core::Glyph(code)));
    }
    SetAdvances(advances, metrics.averageCharWidth());
}

}  // namespace korvel::ui

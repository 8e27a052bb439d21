#include "line_metrics.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "cp1250_text.h"

namespace korvel::ui {

namespace {

constexpr std::size_t kSumBlock = 64 * 1024;
constexpr qreal kNoLimit = std::numeric_limits<qreal>::max();

}  // namespace

LineMetrics::LineMetrics(const core::DisplayStore& store) : store_(store) {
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
    for (int byte = 0; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        advance_[byte] = IsControl(code) ? controlAdvance : metrics.horizontalAdvance(Glyph(code));
    }
    averageAdvance_ = std::max<qreal>(1, metrics.averageCharWidth());
    Reset();
}

qreal LineMetrics::NextTabStop(qreal x) const {
    const qreal distance = TabStopDistance();
    // A tab that starts on a stop reaches the next one; the small allowance keeps a position
    // summed to a stop, a hair short of it by rounding, from counting as before it.
    return (std::floor(x / distance + 1e-6) + 1) * distance;
}

qreal LineMetrics::Walk(std::size_t offset, std::size_t count, qreal x) {
    while (count > 0) {
        const std::size_t block = std::min(count, kSumBlock);
        scratch_.clear();
        store_.CopyBytes(offset, block, scratch_);
        for (char byte : scratch_) {
            x = Next(x, static_cast<std::uint8_t>(byte));
        }
        offset += block;
        count -= block;
    }
    return x;
}

LineMetrics::Checkpoints& LineMetrics::Measure(std::size_t line, std::size_t index, qreal x) {
    Checkpoints& points = longLines_[line];
    if (points.empty()) {
        points.push_back(0);
    }
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    while ((points.size() - 1) * kStep + kStep <= std::min(index, length) && points.back() <= x) {
        const std::size_t from = (points.size() - 1) * kStep;
        points.push_back(Walk(start + from, kStep, points.back()));
    }
    return points;
}

qreal LineMetrics::X(std::size_t line, std::size_t index) {
    const std::size_t start = store_.LineStart(line);
    if (index <= kScanLimit) {
        return Walk(start, index, 0);
    }
    const Checkpoints& points = Measure(line, index, kNoLimit);
    const std::size_t covered = std::min(index / kStep, points.size() - 1);
    return Walk(start + covered * kStep, index - covered * kStep, points[covered]);
}

std::size_t LineMetrics::IndexAtOrBefore(std::size_t line, qreal x) {
    if (x <= 0) {
        return 0;
    }
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    std::size_t index = 0;
    qreal left = 0;
    if (length > kScanLimit) {
        const Checkpoints& points = Measure(line, length, x);
        // The last checkpoint at or before x.
        const auto after = std::upper_bound(points.begin(), points.end(), x);
        index = static_cast<std::size_t>(after - points.begin() - 1) * kStep;
        left = points[index / kStep];
    }
    while (index < length) {
        const std::size_t block = std::min(length - index, kSumBlock);
        scratch_.clear();
        store_.CopyBytes(start + index, block, scratch_);
        for (char byte : scratch_) {
            const qreal next = Next(left, static_cast<std::uint8_t>(byte));
            if (next > x) {
                return index;
            }
            left = next;
            ++index;
        }
    }
    return index;
}

std::size_t LineMetrics::NearestIndex(std::size_t line, qreal x) {
    const std::size_t index = IndexAtOrBefore(line, x);
    if (index >= store_.LineLength(line)) {
        return index;
    }
    const qreal left = X(line, index);
    const auto byte = static_cast<std::uint8_t>(store_.At(store_.LineStart(line) + index));
    return x - left > (Next(left, byte) - left) / 2 ? index + 1 : index;
}

}  // namespace korvel::ui

#include "line_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace korvel::ui {

namespace {

// More than any view can show of one line, so a line of many megabytes costs no more to paint
// than a short one.
constexpr std::size_t kMaxDrawnBytes = 4096;

}  // namespace

void LinePainter::Paint(QPainter& painter, const QPalette& palette, std::size_t line, int top,
                        std::pair<std::size_t, std::size_t> selection, const View& view) {
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);

    QRectF selected;
    const auto [begin, end] = selection;
    if (begin < end && begin <= start + length && end > start) {
        const std::size_t from = std::max(begin, start) - start;
        const std::size_t to = std::min(end, start + length) - start;
        const qreal left = metrics_.X(line, from) - view.scroll;
        qreal right = metrics_.X(line, to) - view.scroll;
        if (end > start + length) {
            right += metrics_.Advance(' ');
        }
        selected = QRectF(QPointF(std::max<qreal>(left, -1), top),
                          QPointF(std::min<qreal>(right, view.width + 1), top + view.lineHeight));
        painter.fillRect(selected, palette.brush(QPalette::Highlight));
    }

    const std::size_t firstShown = metrics_.IndexAtOrBefore(line, view.scroll);
    if (firstShown >= length) {
        return;
    }
    std::string bytes;
    store_.CopyBytes(start + firstShown, std::min(length - firstShown, kMaxDrawnBytes), bytes);
    const qreal x = metrics_.X(line, firstShown);
    PaintBytes(painter, bytes, x, top, palette.color(QPalette::Text), view);
    if (!selected.isEmpty()) {
        painter.save();
        painter.setClipRect(selected);
        PaintBytes(painter, bytes, x, top, palette.color(QPalette::HighlightedText), view);
        painter.restore();
    }
}

void LinePainter::PaintBytes(QPainter& painter, const std::string& bytes, qreal x, int top,
                             const QColor& color, const View& view) {
    const qreal baseline = top + QFontMetrics(font_).ascent();
    painter.setPen(color);
    QString run;
    qreal runStart = x;
    const auto flush = [&] {
        painter.drawText(QPointF(runStart - view.scroll, baseline), run);
        run.clear();
    };
    for (char byte : bytes) {
        if (x - view.scroll > view.width) {
            break;
        }
        const auto code = static_cast<std::uint8_t>(byte);
        const qreal next = metrics_.Next(x, code);
        if (code == LineMetrics::kTab) {
            flush();
            runStart = next;
        } else if (LineMetrics::IsControl(code)) {
            flush();
            PaintControl(painter, code, QRectF(x - view.scroll, top, next - x, view.lineHeight));
            runStart = next;
        } else {
            run += LineMetrics::Glyph(code);
        }
        x = next;
    }
    flush();
}

void LinePainter::PaintControl(QPainter& painter, std::uint8_t byte, const QRectF& cell) {
    const QRectF box = cell.adjusted(1, cell.height() * 0.2, -1, -cell.height() * 0.2);
    painter.save();
    painter.setFont(metrics_.ControlFont());
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter,
                     QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    painter.restore();
}

}  // namespace korvel::ui

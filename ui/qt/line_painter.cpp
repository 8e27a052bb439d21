/*
 * Paints a receive-pane row from the bytes the store copies out for it. The selection's background
 * goes first, then the glyphs in the text colour, then the same glyphs again in the
 * highlighted-text colour, clipped to the selection, so a character cut by the selection's edge
 * shows in both colours. Printable bytes gather into one run drawn in a single call; a tab or a
 * box ends the run.
 */
#include "line_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "byte_text.h"

namespace korvel::ui {

void LinePainter::Paint(QPainter& painter, const QPalette& palette,
                        const core::PaintRow<qreal>& row, const View& view) {
    const auto top = static_cast<int>(row.top);
    QRectF selected;
    if (row.selected) {
        selected = QRectF(QPointF(row.selectedLeft, top),
                          QPointF(row.selectedRight, top + view.lineHeight));
        painter.fillRect(selected, palette.brush(QPalette::Highlight));
    }
    // A row with no bytes to draw keeps only its selection's background.
    if (row.from >= row.to) {
        return;
    }
    std::string bytes;
    store_.CopyBytes(row.start + row.from, row.to - row.from, bytes);
    PaintBytes(painter, bytes, row.fromX, top, palette.color(QPalette::Text), view);
    if (!selected.isEmpty()) {
        painter.save();
        painter.setClipRect(selected);
        PaintBytes(painter, bytes, row.fromX, top, palette.color(QPalette::HighlightedText), view);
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
        // Stops at the first byte that starts past the view's right edge; bytes left of the view
        // are still walked, so x stays exact.
        if (x - view.scroll > view.width) {
            break;
        }
        const auto code = static_cast<std::uint8_t>(byte);
        const qreal next = metrics_.Next(x, code);
        if (code == LineMetrics::kTab) {
            flush();
            // A tab draws nothing: the next run simply starts at the tab stop.
            runStart = next;
        } else if (core::ShowsAsBox(code)) {
            flush();
            PaintControl(painter, code, QRectF(x - view.scroll, top, next - x, view.lineHeight));
            runStart = next;
        } else {
            run += QChar(core::Glyph(code));
        }
        x = next;
    }
    flush();
}

void LinePainter::PaintControl(QPainter& painter, std::uint8_t byte, const QRectF& cell) {
    // Inset 1 pixel at the sides and a fifth of the cell's height at top and bottom: in a 20-pixel
    // row the box is 12 high.
    const QRectF box = cell.adjusted(1, cell.height() * 0.2, -1, -cell.height() * 0.2);
    painter.save();
    painter.setFont(metrics_.ControlFont());
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter,
                     QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    painter.restore();
}

}  // namespace korvel::ui

#pragma once

#include <QFont>
#include <QPalette>
#include <cstdint>
#include <string>

#include "display_store.h"
#include "line_metrics.h"
#include "receive_view.h"

class QPainter;
class QRectF;

namespace korvel::ui {

// Paints one row of the receive pane straight from the display store, as the view laid it out:
// the bytes that reach the view, control codes as boxes, tabs as blank space, the selected part
// highlighted.
class LinePainter {
public:
    // What the view shows: its horizontal scroll offset, width and line height, in pixels.
    struct View {
        qreal scroll = 0;
        int width = 0;
        int lineHeight = 1;
    };

    LinePainter(const core::DisplayStore& store, LineMetrics& metrics)
        : store_(store), metrics_(metrics) {}

    // The font must be the one the metrics were measured with.
    void SetFont(const QFont& font) { font_ = font; }

    void Paint(QPainter& painter, const QPalette& palette, const core::PaintRow<qreal>& row,
               const View& view);

private:
    // Draws bytes from the line's position x on, as far as the view reaches.
    void PaintBytes(QPainter& painter, const std::string& bytes, qreal x, int top,
                    const QColor& color, const View& view);
    void PaintControl(QPainter& painter, std::uint8_t byte, const QRectF& cell);

    const core::DisplayStore& store_;
    LineMetrics& metrics_;
    QFont font_;
};

}  // namespace korvel::ui

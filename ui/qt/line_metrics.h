#pragma once

#include <QFont>

#include "display_store.h"
#include "line_geometry.h"

namespace korvel::ui {

// The receive pane's line geometry (core::LineGeometry) in the pane's font, in fractions of a
// pixel: every byte shows as one character (core::Glyph), or as a box (core::ShowsAsBox) in a
// smaller font, so a position is the sum of per-byte advances (kerning is off in the pane's font
// to keep that exact), with a tab reaching the next tab stop.
class LineMetrics : public core::LineGeometry<qreal> {
public:
    explicit LineMetrics(const core::DisplayStore& store);

    // Measures every byte in `font`; forgets every index.
    void SetFont(const QFont& font);
    // The font of the boxes' hex digits.
    const QFont& ControlFont() const { return controlFont_; }
    int LineHeight() const { return lineHeight_; }

private:
    QFont controlFont_;
    int lineHeight_ = 1;
};

}  // namespace korvel::ui

#pragma once

#include <QChar>
#include <QFont>
#include <cstdint>

#include "display_store.h"
#include "line_geometry.h"

namespace korvel::ui {

// The receive pane's line geometry (core::LineGeometry) in the pane's font: every byte shows as
// one character, so a position is the sum of per-byte advances (kerning is off in the pane's font
// to keep that exact), with a tab reaching the next tab stop. Also the characters the bytes show
// as, and the smaller font of the boxes control bytes are drawn in.
class LineMetrics : public core::LineGeometry<qreal> {
public:
    explicit LineMetrics(const core::DisplayStore& store);

    // The character for a byte: Windows-1250, with control codes (byte 0 among them) as control
    // pictures and the code page's unassigned bytes as U+FFFD.
    static QChar Glyph(std::uint8_t byte);
    // Control codes and unassigned bytes have no glyph in the usual fonts: the pane draws them as a
    // small box holding the byte's two hex digits. A tab is no such byte: it is blank space.
    static bool IsControl(std::uint8_t byte);

    // Measures every byte in `font`; forgets every index.
    void SetFont(const QFont& font);
    const QFont& ControlFont() const { return controlFont_; }

private:
    QFont controlFont_;
};

}  // namespace korvel::ui

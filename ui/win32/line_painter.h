#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "display_store.h"
#include "line_metrics.h"
#include "receive_view.h"

namespace korvel::ui {

// Paints one row of the receive pane straight from the display store with GDI, as the view laid
// it out: the bytes that reach the view, each glyph at the metrics' advance (so text and caret
// agree to the pixel), control codes as small boxes with their hex digits, tabs as blank space,
// the selected part highlighted.
class LinePainter {
public:
    // What the view shows: its horizontal scroll offset, width and line height, in pixels.
    struct View {
        std::int64_t scroll = 0;
        int width = 0;
        int lineHeight = 1;
    };

    LinePainter(const core::DisplayStore& store, LineMetrics& metrics)
        : store_(store), metrics_(metrics) {}

    // The device context holds the pane's font.
    void Paint(HDC dc, const core::PaintRow<std::int64_t>& row, const View& view);

private:
    // Draws the row's bytes in runs of one colour, as far as the view reaches.
    void PaintBytes(HDC dc, const core::PaintRow<std::int64_t>& row, const View& view);
    void PaintControl(HDC dc, std::uint8_t byte, const RECT& cell, COLORREF colour);

    const core::DisplayStore& store_;
    LineMetrics& metrics_;
};

}  // namespace korvel::ui

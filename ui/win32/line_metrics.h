#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "display_store.h"
#include "line_geometry.h"

namespace korvel::ui {

// The receive pane's line geometry (core::LineGeometry) in the pane's font, in whole pixels:
// every byte shows as one character (core::Glyph), or as a box (core::ShowsAsBox) in a smaller
// font, so a position is the sum of per-byte advances, with a tab reaching the next tab stop.
class LineMetrics : public core::LineGeometry<std::int64_t> {
public:
    using LineGeometry::LineGeometry;
    ~LineMetrics();
    LineMetrics(const LineMetrics&) = delete;
    LineMetrics& operator=(const LineMetrics&) = delete;

    // Measures every byte in `font` (owned by the caller) on `window`'s screen; forgets every
    // index. A byte the font gives no width still takes one pixel, so that a click can reach it.
    void SetFont(HWND window, HFONT font);
    // The font of the boxes' hex digits; ours.
    HFONT ControlFont() const { return controlFont_; }
    int LineHeight() const { return lineHeight_; }

private:
    HFONT controlFont_ = nullptr;
    int lineHeight_ = 1;
};

}  // namespace korvel::ui

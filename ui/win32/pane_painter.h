#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "display_store.h"
#include "line_layout.h"

namespace korvel::ui {

// Paints lines of the receive pane straight from the display store with GDI: only the part that
// the view shows, whatever the line's length, each glyph at the layout's advance (so text and
// caret agree to the pixel), the selected part highlighted, control bytes as small boxes with
// their hex digits.
class PanePainter {
public:
    // What the view shows: its horizontal scroll offset, width and line height, in pixels.
    struct View {
        std::int64_t scrollX = 0;
        int width = 0;
        int lineHeight = 1;
    };

    PanePainter(const core::DisplayStore& store, LineLayout& layout)
        : store_(store), layout_(layout) {}

    // The font of the boxes' hex digits (owned by the caller).
    void SetControlFont(HFONT font) { controlFont_ = font; }

    // selection: [begin, end) byte offsets; a selected line break shows as the width of a blank.
    // The device context holds the pane's font.
    void PaintLine(HDC dc, std::size_t line, int top, std::pair<std::size_t, std::size_t> selection,
                   const View& view);

private:
    // Draws bytes [from, to) of a line in runs of one colour, as far as the view reaches.
    void PaintBytes(HDC dc, std::size_t line, std::size_t from, std::size_t to, int top,
                    std::pair<std::size_t, std::size_t> selection, const View& view);

    const core::DisplayStore& store_;
    LineLayout& layout_;
    HFONT controlFont_ = nullptr;
};

}  // namespace korvel::ui

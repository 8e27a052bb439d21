/*
 * Draws one laid-out row: first a highlight across the selected span, then the row's bytes from
 * the display store. Text goes out in ExtTextOutW runs that take their per-character advances from
 * the metrics, and boxed bytes are drawn one at a time in the small font. A run ends at every
 * change of selection and at every box, so each run has a single colour.
 */
#include "line_painter.h"

#include <string>
#include <vector>

#include "byte_text.h"

namespace korvel::ui {

void LinePainter::Paint(HDC dc, const core::PaintRow<std::int64_t>& row, const View& view) {
    if (row.selected) {
        const auto top = static_cast<LONG>(row.top);
        const RECT selected{static_cast<LONG>(row.selectedLeft), top,
                            static_cast<LONG>(row.selectedRight), top + view.lineHeight};
        FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // A row with no bytes in [from, to) gets only its highlight.
    if (row.from < row.to) {
        PaintBytes(dc, row, view);
    }
}

void LinePainter::PaintBytes(HDC dc, const core::PaintRow<std::int64_t>& row, const View& view) {
    std::string bytes;
    store_.CopyBytes(row.start + row.from, row.to - row.from, bytes);
    const auto top = static_cast<int>(row.top);
    std::int64_t x = row.fromX;
    std::wstring run;
    std::vector<INT> advances;
    std::int64_t runX = x;
    bool runSelected = false;
    const auto flush = [&] {
        if (!run.empty()) {
            SetTextColor(dc, GetSysColor(runSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            ExtTextOutW(dc, static_cast<int>(runX - view.scroll), top, 0, nullptr, run.data(),
                        static_cast<UINT>(run.size()), advances.data());
            run.clear();
            advances.clear();
        }
    };
    // Stops at the first byte that starts beyond the view's right edge, so a long row costs only
    // what shows.
    for (std::size_t i = 0; i < bytes.size() && x - view.scroll <= view.width; ++i) {
        const auto code = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t index = row.from + i;
        const bool selected = row.selected && index >= row.selectedFrom && index < row.selectedTo;
        // The advance comes from the metrics at the current x, so a tab widens to the next stop
        // rather than to a fixed width.
        const std::int64_t advance = metrics_.Next(x, code) - x;
        const bool box = core::ShowsAsBox(code);
        // A box always closes the current run, so the text after it starts a fresh run at the
        // right place.
        if (selected != runSelected || box) {
            flush();
            runX = x;
            runSelected = selected;
        }
        if (box) {
            const RECT cell{static_cast<LONG>(x - view.scroll), top,
                            static_cast<LONG>(x - view.scroll + advance), top + view.lineHeight};
            PaintControl(dc, code, cell,
                         GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            // Text after a box starts just past it.
            runX = x + advance;
        } else {
            run += static_cast<wchar_t>(core::Glyph(code));
            advances.push_back(static_cast<INT>(advance));
        }
        x += advance;
    }
    flush();
}

void LinePainter::PaintControl(HDC dc, std::uint8_t byte, const RECT& cell, COLORREF colour) {
    const int height = cell.bottom - cell.top;
    // The box is inset one pixel at each side and spans the middle three fifths of the row: at a
    // line height of 20, pixels 4 to 16.
    RECT box{cell.left + 1, cell.top + height / 5, cell.right - 1, cell.top + height * 4 / 5};
    HBRUSH frame = CreateSolidBrush(colour);
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    HGDIOBJ old = SelectObject(dc, metrics_.ControlFont());
    SetTextColor(dc, colour);
    const wchar_t* hex = L"0123456789ABCDEF";
    // High nibble first, then low: byte 0x1B gives the digits 1 and B.
    const wchar_t digits[] = {hex[byte >> 4], hex[byte & 0xF], L'\0'};
    DrawTextW(dc, digits, 2, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

}  // namespace korvel::ui

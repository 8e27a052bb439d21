/*
 * Paints one line of the receive pane from absolute selection offsets. The highlight goes down
 * first. Then it draws at most kMaxDrawnBytes bytes, starting at the first byte that the
 * horizontal scroll reaches, in single-colour ExtTextOutW runs at the layout's advances. Control
 * bytes are framed and labelled in the font given by SetControlFont.
 */
#include "pane_painter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "wide_text.h"

namespace korvel::ui {

namespace {

// More than any view can show of one line, so a line of many megabytes costs no more to paint
// than a short one.
constexpr std::size_t kMaxDrawnBytes = 4096;

}  // namespace

void PanePainter::PaintLine(HDC dc, std::size_t line, int top,
                            std::pair<std::size_t, std::size_t> selection, const View& view) {
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    const auto [begin, end] = selection;
    // The selection touches the line when it is non-empty and overlaps [start, start + length]; a
    // begin equal to start + length still counts, so a selection of just the line break shows.
    if (begin < end && begin <= start + length && end > start) {
        // Clamped to the line as offsets within it: for a line start of 100, a length of 10 and a
        // selection of [95, 104), from is 0 and to is 4.
        const std::size_t from = std::max(begin, start) - start;
        const std::size_t to = std::min(end, start + length) - start;
        std::int64_t right = layout_.X(line, to) - view.scrollX;
        if (end > start + length) {
            right += layout_.Advance(' ');  // the selected line break
        }
        // Each edge is clamped to one pixel beyond the view, which keeps a far-scrolled x on a
        // long line inside LONG range while no edge shows.
        const RECT selected{
            static_cast<LONG>(std::max<std::int64_t>(layout_.X(line, from) - view.scrollX, -1)),
            top, static_cast<LONG>(std::min<std::int64_t>(right, view.width + 1)),
            top + view.lineHeight};
        FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // Drawing begins at the byte at or before the view's left edge, so a glyph that is only partly
    // shown is still drawn.
    const std::size_t firstShown = layout_.IndexAtOrBefore(line, view.scrollX);
    if (firstShown < length) {
        // The cap counts from that byte; the loop in PaintBytes may stop even sooner, at the right
        // edge.
        PaintBytes(dc, line, firstShown, std::min(length, firstShown + kMaxDrawnBytes), top,
                   selection, view);
    }
}

void PanePainter::PaintBytes(HDC dc, std::size_t line, std::size_t from, std::size_t to, int top,
                             std::pair<std::size_t, std::size_t> selection, const View& view) {
    const std::size_t start = store_.LineStart(line);
    std::string bytes;
    store_.CopyBytes(start + from, to - from, bytes);
    const auto [begin, end] = selection;
    std::int64_t x = layout_.X(line, from);
    std::wstring run;
    std::vector<INT> advances;
    std::int64_t runX = x;
    bool runSelected = false;
    const auto flush = [&] {
        if (!run.empty()) {
            SetTextColor(dc, GetSysColor(runSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            ExtTextOutW(dc, static_cast<int>(runX - view.scrollX), top, 0, nullptr, run.data(),
                        static_cast<UINT>(run.size()), advances.data());
            run.clear();
            advances.clear();
        }
    };
    for (std::size_t i = 0; i < bytes.size() && x - view.scrollX <= view.width; ++i) {
        const auto code = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t offset = start + from + i;
        // Selection is tested on absolute store offsets, because begin and end are not relative to
        // the line.
        const bool selected = offset >= begin && offset < end;
        const std::int64_t advance = layout_.Next(x, code) - x;
        if (selected != runSelected || ShowsAsBox(code)) {
            flush();
            runX = x;
            runSelected = selected;
        }
        if (ShowsAsBox(code)) {
            const COLORREF colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            // The box is one pixel in at each side and covers the middle three fifths of the row
            // height.
            RECT box{static_cast<LONG>(x - view.scrollX + 1), top + view.lineHeight / 5,
                     static_cast<LONG>(x - view.scrollX + advance - 1),
                     top + view.lineHeight * 4 / 5};
            HBRUSH frame = CreateSolidBrush(colour);
            FrameRect(dc, &box, frame);
            DeleteObject(frame);
            HGDIOBJ old = SelectObject(dc, controlFont_);
            SetTextColor(dc, colour);
            wchar_t digits[3];
            const wchar_t* hex = L"0123456789ABCDEF";
            digits[0] = hex[code >> 4];
            digits[1] = hex[code & 0xF];
            digits[2] = L'\0';
            DrawTextW(dc, digits, 2, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
            // Text that follows starts after the box.
            runX = x + advance;
        } else {
            run += static_cast<wchar_t>(Glyph(code));
            advances.push_back(static_cast<INT>(advance));
        }
        x += advance;
    }
    flush();
}

}  // namespace korvel::ui

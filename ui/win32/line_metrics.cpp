/*
 * Measures the receive pane's font on a window's screen: the line height, a smaller font of its
 * own for boxed bytes, and each byte's advance, which goes to the base geometry with the average
 * width. Until SetFont runs, the control font is null; the destructor frees it.
 */
#include "line_metrics.h"

#include <algorithm>
#include <array>

#include "byte_text.h"

namespace korvel::ui {

LineMetrics::~LineMetrics() {
    if (controlFont_ != nullptr) {
        DeleteObject(controlFont_);
    }
}

void LineMetrics::SetFont(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Height plus external leading, never below one, so rows cannot collapse: a tmHeight of 16
    // with 2 of leading gives 18.
    lineHeight_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);

    if (controlFont_ != nullptr) {
        DeleteObject(controlFont_);
    }
    LOGFONTW small{};
    GetObjectW(font, sizeof(small), &small);
    // A negative lfHeight asks for a character height; a 20-pixel font gives -11 (20 * 11 / 20),
    // and 6 is the floor.
    small.lfHeight = -std::max<LONG>(6, metrics.tmHeight * 11 / 20);
    small.lfWidth = 0;
    controlFont_ = CreateFontIndirectW(&small);

    SelectObject(dc, controlFont_);
    SIZE digits{};
    GetTextExtentPoint32W(dc, L"00", 2, &digits);
    SelectObject(dc, font);
    std::array<std::int64_t, 256> advances{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        SIZE size{};
        const auto glyph = static_cast<wchar_t>(core::Glyph(code));
        GetTextExtentPoint32W(dc, &glyph, 1, &size);
        // A box is two hex digits wide in the small font, plus four pixels for its frame and
        // margin; every other byte takes its glyph's width.
        advances[code] = std::max<LONG>(1, core::ShowsAsBox(code) ? digits.cx + 4 : size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    SetAdvances(advances, metrics.tmAveCharWidth);
}

}  // namespace korvel::ui

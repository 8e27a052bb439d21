#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "display_store.h"
#include "line_layout.h"
#include "pane_painter.h"
#include "receive_cursor.h"
#include "receive_pane_accessible.h"

namespace korvel::ui {

// Text4, the receive pane: a window class of our own that draws straight from the display store
// and keeps no copy of the text, so a pane of many megabytes costs no more per tick than a short
// one. It paints only the visible lines, decoding Windows-1250 as it paints; control bytes show as
// small boxes with their hex digits, a tab reaches the next tab stop. Lines do not wrap; both
// scroll bars are always shown. The user can scroll, select with the mouse or the keyboard, copy
// (Ctrl+C, Ctrl+Insert, the context menu) and select all (Ctrl+A), but never change the text. Like
// a text box it answers WM_GETTEXT with the decoded text, and EM_GETLINECOUNT and
// EM_GETFIRSTVISIBLELINE, for tools that read it, and WM_GETOBJECT for screen readers
// (receive_pane_accessible.h).
class ReceivePane {
public:
    static bool Register(HINSTANCE instance);
    // A child of `parent` with control identifier `id`; it lives until its window is destroyed.
    static ReceivePane* Create(HWND parent, int id, const core::DisplayStore& store);

    HWND Handle() const { return hwnd_; }
    // The pane of a window made by Create.
    static ReceivePane* Of(HWND hwnd) {
        return reinterpret_cast<ReceivePane*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }

    // After bytes were appended to the store: the scroll ranges grow, and the view follows the
    // end when it was at the end and nothing is selected. `now` paints at once.
    void ContentAppended(bool now);
    // After the store's text was replaced: selection and view start over.
    void ContentReplaced();

private:
    ReceivePane(HWND hwnd, const core::DisplayStore& store)
        : hwnd_(hwnd),
          store_(store),
          layout_(store),
          cursor_(store, layout_),
          painter_(store, layout_),
          valueEvents_(hwnd, store) {}
    ~ReceivePane();

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // The pane's font (WM_SETFONT: owned by the caller, alive while the pane uses it); measures
    // the bytes.
    void SetFont(HFONT font);
    void Paint(HDC dc, const RECT& client);
    void PaintLine(HDC dc, std::size_t line, int top, int width);
    void PaintBytes(HDC dc, std::size_t line, std::size_t from, std::size_t to, int top, int width);

    int ViewWidth() const;
    int ViewHeight() const;
    int VisibleLines() const;
    std::size_t MaxFirstLine() const;
    // At the end of the text as the scroll range last showed it: when bytes have just been
    // appended, the store already holds more lines than the view knows of.
    bool AtEnd() const { return firstLine_ >= shownMaxFirstLine_; }
    void UpdateScrollRanges();
    void UpdateHorizontalRange();
    void ScrollTo(std::size_t firstLine, std::int64_t x);
    void VerticalScroll(int code);
    void HorizontalScroll(int code);
    void Wheel(int delta);

    std::size_t OffsetAt(int x, int y);
    void EnsureCaretVisible();
    void PlaceCaret();
    void KeyDown(WPARAM key);
    void Copy();
    void ContextMenu(LPARAM where);
    LRESULT GetText(std::size_t capacity, wchar_t* buffer) const;

    HWND hwnd_;
    const core::DisplayStore& store_;
    LineLayout layout_;
    core::ReceiveCursor<std::int64_t> cursor_;
    PanePainter painter_;
    HFONT font_ = nullptr;
    HFONT controlFont_ = nullptr;  // the hex digits of a control byte's box; ours
    int lineHeight_ = 1;
    std::size_t firstLine_ = 0;
    std::size_t shownMaxFirstLine_ = 0;
    std::int64_t scrollX_ = 0;
    std::int64_t contentWidth_ = 0;
    bool selecting_ = false;
    bool hasCaret_ = false;
    int wheelRest_ = 0;
    ReceivePaneValueEvents valueEvents_;
};

}  // namespace korvel::ui

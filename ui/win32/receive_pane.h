#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display_store.h"
#include "line_metrics.h"
#include "line_painter.h"
#include "receive_pane_accessible.h"
#include "receive_pane_uia.h"
#include "receive_view.h"

namespace korvel::ui {

// Text4, the receive pane: a window class of our own that draws straight from the display store
// and keeps no copy of the text, so a pane of many megabytes costs no more per tick than a short
// one. It paints only the visible lines, decoding Windows-1250 as it paints; control bytes show as
// small boxes with their hex digits, a tab reaches the next tab stop. Lines do not wrap; both
// scroll bars are always shown. The user can scroll, select with the mouse or the keyboard, copy
// (Ctrl+C, Ctrl+Insert, the context menu) and select all (Ctrl+A), but never change the text. Like
// a text box it answers WM_GETTEXT with the decoded text, and EM_GETLINECOUNT and
// EM_GETFIRSTVISIBLELINE, for tools that read it, and WM_GETOBJECT for screen readers (MSAA,
// receive_pane_accessible.h; UI Automation, receive_pane_uia.h). What it shows where is the core's
// ReceiveView's to decide, as for the Linux window; the pane maps its messages onto it and paints.
class ReceivePane final : public ReceivePaneUiaHost {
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

    // The pane's UI Automation provider with a reference for the caller, as a reader gets it.
    IRawElementProviderSimple* UiaProvider() const { return uia_.Provider(); }

    // ReceivePaneUiaHost
    const core::DisplayStore& Store() const override { return store_; }
    std::size_t Caret() const override { return view_.Cursor().Caret(); }
    std::pair<std::size_t, std::size_t> Selection() const override {
        return view_.Cursor().Selection();
    }
    void Select(std::size_t begin, std::size_t end) override;
    std::pair<std::size_t, std::size_t> VisibleLines() const override {
        return {view_.FirstLine(), view_.VisibleLines()};
    }
    std::size_t OffsetAt(int x, int y) override { return view_.OffsetAt(x, y); }
    std::vector<RECT> TextRectangles(std::size_t begin, std::size_t end) override;
    void ScrollIntoView(std::size_t offset, bool toTop) override;

private:
    ReceivePane(HWND hwnd, const core::DisplayStore& store)
        : hwnd_(hwnd),
          store_(store),
          metrics_(store),
          painter_(store, metrics_),
          view_(store, metrics_),
          uia_(hwnd, *this),
          valueEvents_(hwnd, store, uia_) {}

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // The pane's font (WM_SETFONT: owned by the caller, alive while the pane uses it).
    void SetFont(HFONT font);
    void Paint(HDC dc, const RECT& client);
    // After the view changed: its scroll bars, the caret and a repaint.
    void Refresh();
    void ShowScrollBar(int bar, core::ScrollAxis axis);
    void Scroll(core::ScrollAxis axis, int code);
    void Wheel(int delta);
    // Brings the moved caret into view.
    void CaretMoved();
    void PlaceCaret();
    // The caret's width on the pane's screen.
    int CaretWidth() const;
    void KeyDown(WPARAM key);
    void Copy();
    void ContextMenu(LPARAM where);
    LRESULT GetText(std::size_t capacity, wchar_t* buffer) const;

    HWND hwnd_;
    const core::DisplayStore& store_;
    LineMetrics metrics_;
    LinePainter painter_;
    core::ReceiveView<std::int64_t> view_;
    HFONT font_ = nullptr;
    bool selecting_ = false;
    bool hasCaret_ = false;
    bool caretShown_ = false;
    int wheelRest_ = 0;
    ReceivePaneUia uia_;
    ReceivePaneValueEvents valueEvents_;
};

}  // namespace korvel::ui

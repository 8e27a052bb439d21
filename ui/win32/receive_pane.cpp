/*
 * Hosts the receive pane's window and turns its messages into calls on the core view and its
 * cursor. Create makes the window first, then the ReceivePane, and keeps the pointer in
 * GWLP_USERDATA; Procedure fetches it for every message and deletes it on WM_NCDESTROY. Mouse,
 * key, scroll-bar and wheel handlers move the view or the caret, and then Refresh pushes the
 * view's state out to the scroll bars, the system caret and a repaint. Paint draws the rows the
 * view yields into an off-screen bitmap. The clipboard and WM_GETTEXT decode straight from the
 * store with CR LF line breaks, and content changes are passed on to valueEvents_ for screen
 * readers.
 */
#include "receive_pane.h"

#include <windowsx.h>

#include <algorithm>
#include <limits>

#include "byte_text.h"
#include "control_ids.h"

namespace korvel::ui {

namespace {

// What WM_GETTEXTLENGTH can count.
constexpr std::size_t kMaxTextLength = std::numeric_limits<int>::max() / 2;
// Command ids must be nonzero, because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu
// is dismissed without a choice.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;

// GetText and Copy reinterpret wchar_t buffers as char16_t, which is only sound when the two unit
// sizes match.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

// GetKeyState sets the high bit for a key that is down, which makes the SHORT negative; it gives
// the state as of the message being handled, not of the hardware right now.
bool Pressed(int key) {
    return GetKeyState(key) < 0;
}

}  // namespace

// Succeeds also when the class is already registered, so more than one pane or a second call
// shares one class. CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which Handle treats
// like a plain press.
bool ReceivePane::Register(HINSTANCE instance) {
    WNDCLASSEXW paneClass{};
    paneClass.cbSize = sizeof(paneClass);
    paneClass.style = CS_DBLCLKS;
    paneClass.lpfnWndProc = Procedure;
    paneClass.hInstance = instance;
    paneClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    paneClass.lpszClassName = kReceivePaneClass;
    return RegisterClassExW(&paneClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// While CreateWindowExW runs, GWLP_USERDATA is still empty, so early messages such as WM_SIZE go
// to DefWindowProcW; the client size is therefore read here once the pane is attached.
ReceivePane* ReceivePane::Create(HWND parent, int id, const core::DisplayStore& store) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND hwnd = CreateWindowExW(
        WS_EX_CLIENTEDGE, kReceivePaneClass, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (hwnd == nullptr) {
        return nullptr;
    }
    // From here the window owns the pane: Procedure deletes it on WM_NCDESTROY, so callers must
    // not delete the returned pointer.
    auto* pane = new ReceivePane(hwnd, store);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    RECT client{};
    GetClientRect(hwnd, &client);
    pane->view_.Resize(client.right, client.bottom);
    pane->Refresh();
    return pane;
}

// The line height has to reach the view before Refresh so that the scroll ranges and the caret's
// place use the new font.
void ReceivePane::SetFont(HFONT font) {
    font_ = font;
    metrics_.SetFont(hwnd_, font_);
    view_.SetLineHeight(metrics_.LineHeight());
    Refresh();
}

// UpdateWindow paints synchronously instead of waiting for the queued WM_PAINT; the readers are
// told last, after the view already includes the new bytes.
void ReceivePane::ContentAppended(bool now) {
    view_.ContentAppended();
    Refresh();
    if (now) {
        UpdateWindow(hwnd_);
    }
    valueEvents_.Appended();
}

// The first MoveTo collapses anchor and caret onto begin, and the second moves only the caret, so
// Select(5, 9) leaves anchor 5 and caret 9, and Selection() gives {5, 9}.
void ReceivePane::Select(std::size_t begin, std::size_t end) {
    view_.Cursor().MoveTo(begin, false);
    view_.Cursor().MoveTo(end, true);
    CaretMoved();
}

// Converts the view's left/top/width/height boxes into RECT's left/top/right/bottom, still in
// client pixels; the UI Automation range adds the screen origin.
std::vector<RECT> ReceivePane::TextRectangles(std::size_t begin, std::size_t end) {
    std::vector<RECT> rectangles;
    for (const core::ViewBox<std::int64_t>& box : view_.RangeBoxes(begin, end, CaretWidth())) {
        rectangles.push_back({static_cast<LONG>(box.left), static_cast<LONG>(box.top),
                              static_cast<LONG>(box.left + box.width),
                              static_cast<LONG>(box.top + box.height)});
    }
    return rectangles;
}

// Comparing the scroll position before and after means a Refresh and repaint happen only when the
// call really scrolled.
void ReceivePane::ScrollIntoView(std::size_t offset, bool toTop) {
    const std::size_t firstLine = view_.FirstLine();
    const std::int64_t scrollX = view_.ScrollX();
    view_.ScrollToShow(offset, toTop ? core::ViewEdge::kTop : core::ViewEdge::kBottom);
    if (view_.FirstLine() != firstLine || view_.ScrollX() != scrollX) {
        Refresh();
    }
}

// StartFromNow comes before Appended, so the text that replaced the old one is reported as a
// change but the announcer speaks only lines that arrive later.
void ReceivePane::ContentReplaced() {
    view_.ContentReplaced();
    Refresh();
    valueEvents_.StartFromNow();
    valueEvents_.Appended();
}

void ReceivePane::Refresh() {
    ShowScrollBar(SB_VERT, core::ScrollAxis::kVertical);
    ShowScrollBar(SB_HORZ, core::ScrollAxis::kHorizontal);
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// Win32 treats nMax as inclusive and the thumb as nPage units long, so the highest position is
// nMax - nPage + 1; with maximum 90 and page 10, nMax is 99 and positions run 0..90.
// SIF_DISABLENOSCROLL keeps a bar visible but disabled when everything fits.
void ReceivePane::ShowScrollBar(int bar, core::ScrollAxis axis) {
    const core::ScrollBarState state = view_.Bar(axis);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMax = state.maximum + state.page - 1;
    info.nPage = static_cast<UINT>(state.page);
    info.nPos = state.position;
    SetScrollInfo(hwnd_, bar, &info, TRUE);
}

// The codes of the vertical bar (SB_LINEUP, SB_TOP, ...) and of the horizontal one (SB_LINELEFT,
// SB_LEFT, ...) are the same numbers.
void ReceivePane::Scroll(core::ScrollAxis axis, int code) {
    using core::ScrollMove;
    // Codes not listed, such as SB_ENDSCROLL, return without a Refresh.
    switch (code) {
        case SB_LINEUP:
            view_.Scroll(axis, ScrollMove::kLineBack);
            break;
        case SB_LINEDOWN:
            view_.Scroll(axis, ScrollMove::kLineForward);
            break;
        case SB_PAGEUP:
            view_.Scroll(axis, ScrollMove::kPageBack);
            break;
        case SB_PAGEDOWN:
            view_.Scroll(axis, ScrollMove::kPageForward);
            break;
        case SB_TOP:
            view_.Scroll(axis, ScrollMove::kStart);
            break;
        case SB_BOTTOM:
            view_.Scroll(axis, ScrollMove::kEnd);
            break;
        // The track position is read through GetScrollInfo because the HIWORD of wParam holds only
        // 16 bits and would wrap on long texts.
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(hwnd_, axis == core::ScrollAxis::kVertical ? SB_VERT : SB_HORZ, &info);
            view_.ScrollToPosition(axis, info.nTrackPos);
            break;
        }
        default:
            return;
    }
    Refresh();
}

// The 3 stays when SystemParametersInfoW fails. wheelRest_ keeps the part of a delta below
// WHEEL_DELTA, so fine-grained wheels sending 40, 40, 40 yield notches 0, 0, 1; a positive delta
// (away from the user) with 3 lines per notch gives ScrollLines(-3). Division truncates toward
// zero, so -150 gives -1 notch and a rest of -30.
void ReceivePane::Wheel(int delta) {
    UINT linesPerNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &linesPerNotch, 0);
    wheelRest_ += delta;
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ -= notches * WHEEL_DELTA;
    view_.ScrollLines(-static_cast<std::int64_t>(notches) *
                      static_cast<std::int64_t>(linesPerNotch));
    Refresh();
}

void ReceivePane::CaretMoved() {
    view_.EnsureCaretVisible();
    Refresh();
}

// The system caret, which a magnifier and a screen reader follow, stays inside the pane: hidden
// at the nearest edge while the caret's place is out of view.
void ReceivePane::PlaceCaret() {
    // Without the focus there is no system caret (WM_KILLFOCUS destroyed it), so there is nothing
    // to place.
    if (!hasCaret_) {
        return;
    }
    const core::CaretPlace<std::int64_t> caret = view_.CaretInsideView();
    SetCaretPos(static_cast<int>(caret.x), static_cast<int>(caret.top));
    // ShowCaret and HideCaret nest, so they are called only when the visibility changes; a freshly
    // created caret is hidden, and one ShowCaret shows it.
    if (caret.inView != caretShown_) {
        caretShown_ = caret.inView;
        if (caretShown_) {
            ShowCaret(hwnd_);
        } else {
            HideCaret(hwnd_);
        }
    }
}

// One pixel for every 96 DPI, never below 1: 96 and 144 DPI give 1, 192 DPI gives 2.
int ReceivePane::CaretWidth() const {
    return std::max(1, static_cast<int>(GetDpiForWindow(hwnd_)) / 96);
}

// Copy and select-all are handled first; other keys map onto CaretKey, and keys with no mapping
// return without touching the caret.
void ReceivePane::KeyDown(WPARAM key) {
    const bool control = Pressed(VK_CONTROL);
    if (control && (key == 'C' || key == VK_INSERT)) {
        Copy();
        return;
    }
    if (control && key == 'A') {
        // Only a repaint: the view does not scroll to the caret after select-all.
        view_.Cursor().SelectAll();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    core::CaretKey caretKey{};
    switch (key) {
        case VK_LEFT:
            caretKey = core::CaretKey::kLeft;
            break;
        case VK_RIGHT:
            caretKey = core::CaretKey::kRight;
            break;
        case VK_UP:
            caretKey = core::CaretKey::kUp;
            break;
        case VK_DOWN:
            caretKey = core::CaretKey::kDown;
            break;
        case VK_PRIOR:
            caretKey = core::CaretKey::kPageUp;
            break;
        case VK_NEXT:
            caretKey = core::CaretKey::kPageDown;
            break;
        case VK_HOME:
            caretKey = core::CaretKey::kHome;
            break;
        case VK_END:
            caretKey = core::CaretKey::kEnd;
            break;
        default:
            return;
    }
    // Shift extends the selection, and one page is the number of lines the view currently shows.
    view_.Cursor().MoveByKey(caretKey, Pressed(VK_SHIFT), control, view_.VisibleLines());
    CaretMoved();
}

// The selection on the clipboard as Unicode text, decoded straight into the clipboard's memory.
void ReceivePane::Copy() {
    // With nothing selected the clipboard is left as it was.
    if (!view_.Cursor().HasSelection()) {
        return;
    }
    const auto [begin, end] = view_.Cursor().Selection();
    // Room for end - begin units plus the terminating zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (end - begin + 1) * sizeof(wchar_t));
    if (memory == nullptr) {
        return;
    }
    auto* target = static_cast<char16_t*>(GlobalLock(memory));
    *core::CopiedText(store_, begin, end, core::CopiedLineBreak::kCrLf, target) = u'\0';
    GlobalUnlock(memory);
    // When the clipboard cannot be opened the memory is still the pane's and is freed here.
    if (!OpenClipboard(hwnd_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // On success the clipboard owns the memory, so it is freed only when SetClipboardData fails.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

// TPM_RETURNCMD with TPM_NONOTIFY makes the choice come back as the return value rather than as
// WM_COMMAND, so it is acted on here. Copy is greyed without a selection and select-all on an
// empty store.
void ReceivePane::ContextMenu(LPARAM where) {
    POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (where == -1) {  // from the keyboard: at the caret
        GetCaretPos(&point);
        ClientToScreen(hwnd_, &point);
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (view_.Cursor().HasSelection() ? 0U : MF_GRAYED), kCopyCommand,
                L"Kopírovat");
    AppendMenuW(menu, MF_STRING | (store_.Empty() ? MF_GRAYED : 0U), kSelectAllCommand,
                L"Vybrat vše");
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
    // The menu is destroyed before acting on the choice, so it is gone whatever Copy does.
    DestroyMenu(menu);
    if (chosen == kCopyCommand) {
        Copy();
    } else if (chosen == kSelectAllCommand) {
        view_.Cursor().SelectAll();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// capacity counts the terminating zero, as WM_GETTEXT defines it, and the result is the number of
// units written without that zero.
LRESULT ReceivePane::GetText(std::size_t capacity, wchar_t* buffer) const {
    if (capacity == 0 || buffer == nullptr) {
        return 0;
    }
    // count is a byte offset into the store, at most capacity - 1 and at most the whole store.
    const std::size_t count = std::min(capacity - 1, store_.Size());
    auto* const start = reinterpret_cast<char16_t*>(buffer);
    char16_t* const written =
        core::CopiedText(store_, 0, count, core::CopiedLineBreak::kCrLf, start);
    *written = u'\0';
    return static_cast<LRESULT>(written - start);
}

// Double buffered: everything is drawn into a memory bitmap, then copied in one BitBlt, which is
// also why WM_ERASEBKGND does nothing. The bitmap is at least 1x1 so that a zero-size pane still
// gets a valid bitmap.
void ReceivePane::Paint(HDC target, const RECT& client) {
    const int width = client.right;
    const int height = client.bottom;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1, width), std::max(1, height));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, font_);
    // Text is drawn without its own background box, over whatever was filled beneath it.
    SetBkMode(dc, TRANSPARENT);
    const LinePainter::View view{view_.ScrollX(), width, view_.LineHeight()};
    for (const core::PaintRow<std::int64_t>& row : view_.Rows()) {
        painter_.Paint(dc, row, view);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // The original bitmap and font are selected back before the bitmap and DC are deleted, since
    // GDI objects should not be deleted while selected into a DC.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

LRESULT CALLBACK ReceivePane::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* pane = reinterpret_cast<ReceivePane*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pane == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Userdata is cleared before the delete, so a message arriving later reaches DefWindowProcW
    // and not a freed pane.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete pane;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return pane->Handle(message, wParam, lParam);
}

LRESULT ReceivePane::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd_, &paint);
            RECT client{};
            GetClientRect(hwnd_, &client);
            Paint(dc, client);
            EndPaint(hwnd_, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers everything
        case WM_SIZE:
            // WM_SIZE carries the new client width and height in the low and high words of lParam.
            view_.Resize(LOWORD(lParam), HIWORD(lParam));
            Refresh();
            return 0;
        case WM_VSCROLL:
            Scroll(core::ScrollAxis::kVertical, LOWORD(wParam));
            return 0;
        case WM_HSCROLL:
            Scroll(core::ScrollAxis::kHorizontal, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        // Capture keeps the mouse messages coming while a drag leaves the window. Shift with a
        // click extends from the anchor; a double click selects nothing more than a single click
        // does.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            SetCapture(hwnd_);
            selecting_ = true;
            view_.Cursor().MoveTo(view_.OffsetAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                                  (wParam & MK_SHIFT) != 0);
            CaretMoved();
            return 0;
        case WM_MOUSEMOVE:
            // MK_LBUTTON is checked too, so a drag ends even if the button-up message went
            // elsewhere.
            if (selecting_ && (wParam & MK_LBUTTON) != 0) {
                view_.Cursor().MoveTo(view_.OffsetAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                                      true);
                CaretMoved();
            }
            return 0;
        case WM_LBUTTONUP:
            selecting_ = false;
            ReleaseCapture();
            return 0;
        // Capture taken by another window ends the drag just as a button-up would.
        case WM_CAPTURECHANGED:
            selecting_ = false;
            return 0;
        case WM_KEYDOWN:
            KeyDown(wParam);
            return 0;
        case WM_CHAR:
            return 0;  // locked: typing changes nothing
        case WM_GETDLGCODE:
            // Dialog navigation leaves arrows and characters to the pane; Tab is not claimed, so
            // it still moves the focus on.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_CONTEXTMENU:
            ContextMenu(lParam);
            return 0;
        case WM_SETFOCUS:
            // A new caret is hidden until PlaceCaret shows it in view.
            CreateCaret(hwnd_, nullptr, CaretWidth(), view_.LineHeight());
            hasCaret_ = true;
            caretShown_ = false;
            PlaceCaret();
            valueEvents_.StartFromNow();
            return 0;
        // PlaceCaret does nothing again until the pane regains the focus.
        case WM_KILLFOCUS:
            hasCaret_ = false;
            caretShown_ = false;
            DestroyCaret();
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(std::min(store_.Size(), kMaxTextLength));
        case WM_GETTEXT:
            return GetText(static_cast<std::size_t>(wParam), reinterpret_cast<wchar_t*>(lParam));
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(view_.FirstLine());
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(store_.LineCount());
        case WM_SETTEXT:
            return FALSE;  // the program's text lives in the store
        // UI Automation answers the root object id first; any other id, or no UI Automation, falls
        // back to the MSAA answer.
        case WM_GETOBJECT:
            if (const auto answer = uia_.Answer(wParam, lParam)) {
                return *answer;
            }
            return AnswerReceivePaneObject(hwnd_, wParam, lParam, store_);
        case WM_DESTROY:
            // Disconnecting while the window still exists lets readers drop the provider; the pane
            // object itself lives until WM_NCDESTROY.
            uia_.Disconnect();
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        case WM_TIMER:
            // Other timers on the window go to the default handling.
            if (valueEvents_.Timer(wParam)) {
                return 0;
            }
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

}  // namespace korvel::ui

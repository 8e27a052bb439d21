#include "receive_pane.h"

#include <windowsx.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "control_ids.h"
#include "wide_text.h"

namespace korvel::ui {

namespace {

constexpr std::size_t kTextBlock = 64 * 1024;
constexpr int kMaxScroll = std::numeric_limits<int>::max() / 2;
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;

int ClampToScroll(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxScroll));
}

bool Pressed(int key) {
    return GetKeyState(key) < 0;
}

}  // namespace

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

ReceivePane* ReceivePane::Create(HWND parent, int id, const core::DisplayStore& store) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND hwnd = CreateWindowExW(
        WS_EX_CLIENTEDGE, kReceivePaneClass, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (hwnd == nullptr) {
        return nullptr;
    }
    auto* pane = new ReceivePane(hwnd, store);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    pane->UpdateScrollRanges();
    return pane;
}

ReceivePane::~ReceivePane() {
    if (controlFont_ != nullptr) {
        DeleteObject(controlFont_);
    }
}

void ReceivePane::SetFont(HFONT font) {
    font_ = font;
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    lineHeight_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);

    if (controlFont_ != nullptr) {
        DeleteObject(controlFont_);
    }
    LOGFONTW small{};
    GetObjectW(font_, sizeof(small), &small);
    small.lfHeight = -std::max<LONG>(6, metrics.tmHeight * 11 / 20);
    small.lfWidth = 0;
    controlFont_ = CreateFontIndirectW(&small);
    painter_.SetControlFont(controlFont_);

    std::array<int, 256> advances{};
    SelectObject(dc, controlFont_);
    SIZE digits{};
    GetTextExtentPoint32W(dc, L"00", 2, &digits);
    SelectObject(dc, font_);
    for (int byte = 0; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        SIZE size{};
        const wchar_t glyph = Glyph(code);
        GetTextExtentPoint32W(dc, &glyph, 1, &size);
        advances[code] = ShowsAsBox(code) ? digits.cx + 4 : size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    layout_.SetMetrics(advances, metrics.tmAveCharWidth);
    UpdateScrollRanges();
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void ReceivePane::ContentAppended(bool now) {
    const bool follow = AtEnd() && !cursor_.HasSelection();
    UpdateScrollRanges();
    if (follow) {
        ScrollTo(MaxFirstLine(), scrollX_);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (now) {
        UpdateWindow(hwnd_);
    }
    valueEvents_.Appended();
}

void ReceivePane::ContentReplaced() {
    cursor_.Reset();
    layout_.Reset();
    firstLine_ = 0;
    scrollX_ = 0;
    UpdateScrollRanges();
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
    valueEvents_.StartFromNow();
    valueEvents_.Appended();
}

int ReceivePane::ViewWidth() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return std::max<int>(1, client.right);
}

int ReceivePane::ViewHeight() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return std::max<int>(1, client.bottom);
}

int ReceivePane::VisibleLines() const {
    return std::max(1, ViewHeight() / lineHeight_);
}

std::size_t ReceivePane::MaxFirstLine() const {
    const std::size_t lines = store_.LineCount();
    const auto visible = static_cast<std::size_t>(VisibleLines());
    return lines > visible ? lines - visible : 0;
}

void ReceivePane::UpdateScrollRanges() {
    shownMaxFirstLine_ = MaxFirstLine();
    firstLine_ = std::min(firstLine_, shownMaxFirstLine_);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMax = ClampToScroll(static_cast<std::int64_t>(store_.LineCount()) - 1);
    info.nPage = static_cast<UINT>(VisibleLines());
    info.nPos = ClampToScroll(static_cast<std::int64_t>(firstLine_));
    SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    UpdateHorizontalRange();
}

// The longest line at an average width, widened to the exact width of the lines in view.
void ReceivePane::UpdateHorizontalRange() {
    std::int64_t width =
        static_cast<std::int64_t>(store_.LongestLineLength()) * layout_.AverageAdvance();
    const std::size_t last =
        std::min(store_.LineCount(), firstLine_ + static_cast<std::size_t>(VisibleLines()) + 1);
    for (std::size_t line = firstLine_; line < last; ++line) {
        width = std::max(width, layout_.LineWidth(line));
    }
    contentWidth_ = width + 2;
    scrollX_ = std::clamp<std::int64_t>(scrollX_, 0,
                                        std::max<std::int64_t>(0, contentWidth_ - ViewWidth()));
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMax = ClampToScroll(contentWidth_ - 1);
    info.nPage = static_cast<UINT>(ViewWidth());
    info.nPos = ClampToScroll(scrollX_);
    SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
}

void ReceivePane::ScrollTo(std::size_t firstLine, std::int64_t x) {
    firstLine = std::min(firstLine, MaxFirstLine());
    const bool vertical = firstLine != firstLine_;
    firstLine_ = firstLine;
    scrollX_ =
        std::clamp<std::int64_t>(x, 0, std::max<std::int64_t>(0, contentWidth_ - ViewWidth()));
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS | SIF_DISABLENOSCROLL;
    info.nPos = ClampToScroll(static_cast<std::int64_t>(firstLine_));
    SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    if (vertical) {
        UpdateHorizontalRange();  // the lines now in view may be wider than the estimate
    } else {
        info.nPos = ClampToScroll(scrollX_);
        SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
    }
    PlaceCaret();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void ReceivePane::VerticalScroll(int code) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd_, SB_VERT, &info);
    const auto page = static_cast<std::size_t>(VisibleLines());
    std::size_t first = firstLine_;
    switch (code) {
        case SB_LINEUP:
            first = first > 0 ? first - 1 : 0;
            break;
        case SB_LINEDOWN:
            ++first;
            break;
        case SB_PAGEUP:
            first = first > page ? first - page : 0;
            break;
        case SB_PAGEDOWN:
            first += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            first = static_cast<std::size_t>(std::max(0, info.nTrackPos));
            break;
        case SB_TOP:
            first = 0;
            break;
        case SB_BOTTOM:
            first = MaxFirstLine();
            break;
        default:
            return;
    }
    ScrollTo(first, scrollX_);
}

void ReceivePane::HorizontalScroll(int code) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd_, SB_HORZ, &info);
    const std::int64_t step = 2 * layout_.AverageAdvance();
    std::int64_t x = scrollX_;
    switch (code) {
        case SB_LINELEFT:
            x -= step;
            break;
        case SB_LINERIGHT:
            x += step;
            break;
        case SB_PAGELEFT:
            x -= ViewWidth();
            break;
        case SB_PAGERIGHT:
            x += ViewWidth();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            x = info.nTrackPos;
            break;
        case SB_LEFT:
            x = 0;
            break;
        case SB_RIGHT:
            x = contentWidth_;
            break;
        default:
            return;
    }
    ScrollTo(firstLine_, x);
}

void ReceivePane::Wheel(int delta) {
    UINT linesPerNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &linesPerNotch, 0);
    wheelRest_ += delta;
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ -= notches * WHEEL_DELTA;
    const auto lines =
        static_cast<std::int64_t>(notches) * static_cast<std::int64_t>(linesPerNotch);
    const auto first = static_cast<std::int64_t>(firstLine_) - lines;
    ScrollTo(static_cast<std::size_t>(std::max<std::int64_t>(0, first)), scrollX_);
}

std::size_t ReceivePane::OffsetAt(int x, int y) {
    const int row = y >= 0 ? y / lineHeight_ : -1 - (-y - 1) / lineHeight_;
    const auto last = static_cast<std::int64_t>(store_.LineCount()) - 1;
    const auto line = static_cast<std::size_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(firstLine_) + row, 0, last));
    return cursor_.OffsetAt(line, scrollX_ + x);
}

void ReceivePane::EnsureCaretVisible() {
    const std::size_t line = store_.LineOf(cursor_.Caret());
    const auto visible = static_cast<std::size_t>(VisibleLines());
    std::size_t first = firstLine_;
    if (line < first) {
        first = line;
    } else if (line >= first + visible) {
        first = line - visible + 1;
    }
    const int width = ViewWidth();
    const std::int64_t caretX = layout_.X(line, cursor_.Caret() - store_.LineStart(line));
    std::int64_t x = scrollX_;
    if (caretX < x) {
        x = caretX - width / 4;
    } else if (caretX > x + width - 2) {
        x = caretX - width * 3 / 4;
    }
    if (first != firstLine_) {
        firstLine_ = std::min(first, MaxFirstLine());
        UpdateHorizontalRange();  // the caret's line may be wider than the estimate
    }
    ScrollTo(firstLine_, x);
}

void ReceivePane::PlaceCaret() {
    if (!hasCaret_) {
        return;
    }
    const std::size_t line = store_.LineOf(std::min(cursor_.Caret(), store_.Size()));
    if (line < firstLine_ || line > firstLine_ + static_cast<std::size_t>(VisibleLines())) {
        SetCaretPos(-100, -100 - lineHeight_);
        return;
    }
    const std::int64_t x = layout_.X(line, cursor_.Caret() - store_.LineStart(line)) - scrollX_;
    SetCaretPos(static_cast<int>(std::clamp<std::int64_t>(x, -100, 1 << 20)),
                static_cast<int>(line - firstLine_) * lineHeight_);
}

void ReceivePane::KeyDown(WPARAM key) {
    const bool control = Pressed(VK_CONTROL);
    if (control && (key == 'C' || key == VK_INSERT)) {
        Copy();
        return;
    }
    if (control && key == 'A') {
        cursor_.SelectAll();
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
    cursor_.MoveByKey(caretKey, Pressed(VK_SHIFT), control,
                      static_cast<std::size_t>(VisibleLines()));
    EnsureCaretVisible();
}

// The selection on the clipboard as Unicode text.
void ReceivePane::Copy() {
    if (!cursor_.HasSelection()) {
        return;
    }
    const auto [begin, end] = cursor_.Selection();
    std::string bytes;
    store_.CopyBytes(begin, end - begin, bytes);
    const std::u16string text = ReceivedText(bytes);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr) {
        return;
    }
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), target);
    target[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(hwnd_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

void ReceivePane::ContextMenu(LPARAM where) {
    POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (where == -1) {  // from the keyboard: at the caret
        GetCaretPos(&point);
        ClientToScreen(hwnd_, &point);
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (cursor_.HasSelection() ? 0U : MF_GRAYED), kCopyCommand,
                L"Kopírovat");
    AppendMenuW(menu, MF_STRING | (store_.Empty() ? MF_GRAYED : 0U), kSelectAllCommand,
                L"Vybrat vše");
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyCommand) {
        Copy();
    } else if (chosen == kSelectAllCommand) {
        cursor_.SelectAll();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

LRESULT ReceivePane::GetText(std::size_t capacity, wchar_t* buffer) const {
    if (capacity == 0 || buffer == nullptr) {
        return 0;
    }
    const std::size_t count = std::min(capacity - 1, store_.Size());
    std::string bytes;
    for (std::size_t done = 0; done < count; done += kTextBlock) {
        bytes.clear();
        store_.CopyBytes(done, std::min(kTextBlock, count - done), bytes);
        const std::u16string text = ReceivedText(bytes);
        std::copy(text.begin(), text.end(), buffer + done);
    }
    buffer[count] = L'\0';
    return static_cast<LRESULT>(count);
}

void ReceivePane::Paint(HDC target, const RECT& client) {
    const int width = client.right;
    const int height = client.bottom;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1, width), std::max(1, height));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    const std::size_t rows = static_cast<std::size_t>(height / lineHeight_) + 2;
    const std::size_t last = std::min(store_.LineCount(), firstLine_ + rows);
    const PanePainter::View view{scrollX_, width, lineHeight_};
    for (std::size_t line = firstLine_; line < last; ++line) {
        painter_.PaintLine(dc, line, static_cast<int>(line - firstLine_) * lineHeight_,
                           cursor_.Selection(), view);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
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
            UpdateScrollRanges();
            ScrollTo(firstLine_, scrollX_);
            return 0;
        case WM_VSCROLL:
            VerticalScroll(LOWORD(wParam));
            return 0;
        case WM_HSCROLL:
            HorizontalScroll(LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            SetCapture(hwnd_);
            selecting_ = true;
            cursor_.MoveTo(OffsetAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                           (wParam & MK_SHIFT) != 0);
            EnsureCaretVisible();
            return 0;
        case WM_MOUSEMOVE:
            if (selecting_ && (wParam & MK_LBUTTON) != 0) {
                cursor_.MoveTo(OffsetAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
                EnsureCaretVisible();
            }
            return 0;
        case WM_LBUTTONUP:
            selecting_ = false;
            ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED:
            selecting_ = false;
            return 0;
        case WM_KEYDOWN:
            KeyDown(wParam);
            return 0;
        case WM_CHAR:
            return 0;  // locked: typing changes nothing
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_CONTEXTMENU:
            ContextMenu(lParam);
            return 0;
        case WM_SETFOCUS:
            CreateCaret(hwnd_, nullptr, std::max(1, static_cast<int>(GetDpiForWindow(hwnd_)) / 96),
                        lineHeight_);
            hasCaret_ = true;
            PlaceCaret();
            ShowCaret(hwnd_);
            valueEvents_.StartFromNow();
            return 0;
        case WM_KILLFOCUS:
            hasCaret_ = false;
            DestroyCaret();
            return 0;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(std::min<std::size_t>(store_.Size(), kMaxScroll));
        case WM_GETTEXT:
            return GetText(static_cast<std::size_t>(wParam), reinterpret_cast<wchar_t*>(lParam));
        case WM_SETFONT:
            SetFont(reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case EM_GETFIRSTVISIBLELINE:
            return static_cast<LRESULT>(firstLine_);
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(store_.LineCount());
        case WM_SETTEXT:
            return FALSE;  // the program's text lives in the store
        case WM_GETOBJECT:
            return AnswerReceivePaneObject(hwnd_, wParam, lParam, store_);
        case WM_TIMER:
            if (valueEvents_.Timer(wParam)) {
                return 0;
            }
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

}  // namespace korvel::ui

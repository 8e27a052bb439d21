#include "form1.h"

#include <commctrl.h>

#include <string>
#include <tuple>

#include "accessible_proxy.h"
#include "byte_text.h"
#include "control_ids.h"
#include "controls.h"
#include "frame_window.h"
#include "receive_pane.h"
#include "system_text_win.h"

namespace korvel::ui {

namespace {

using layout::Control;
using layout::ControlKind;
using layout::ControlRow;
// Bytes as text, the same rules as the Linux window's.
using core::FromCp1250;
using core::kSendTailUnits;
using core::SendTail;
using core::ToCp1250;

constexpr UINT_PTR kTimerId = 1;
// The next slice of a drain that went on after its tick. A timer's message comes after the
// input and the paints waiting in the queue, so the window answers between two slices.
constexpr UINT_PTR kSliceTimerId = 2;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kIconId = 1;

RECT Pixels(const layout::TwipsRect& rect, UINT dpi) {
    const layout::PixelRect pixels = layout::Pixels(rect, static_cast<int>(dpi));
    return {pixels.left, pixels.top, pixels.left + pixels.width, pixels.top + pixels.height};
}

std::u16string AsUtf16(std::wstring_view text) {
    return {text.begin(), text.end()};
}

std::wstring AsWide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

bool Form1::Register(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kForm1Class;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Form1::Form1(core::Terminal& terminal) : terminal_(terminal) {}

Form1::~Form1() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
}

bool Form1::Create(HINSTANCE instance, int show) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!Register(instance) || !RegisterFrameClass(instance) || !ReceivePane::Register(instance)) {
        error_ = "RegisterClassEx: " + platform::SystemText(GetLastError());
        return false;
    }
    const layout::WindowLayout& window = layout::Window();
    const std::wstring title = platform::Widen(window.caption);
    // Made hidden first: its DPI, and so its size in pixels, is known only once it exists.
    hwnd_ =
        CreateWindowExW(0, kForm1Class, title.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) {
        error_ = "CreateWindowEx: " + platform::SystemText(GetLastError());
        return false;
    }
    dpi_ = GetDpiForWindow(hwnd_);
    RECT place = Pixels(
        {window.clientLeft, window.clientTop, window.clientWidth, window.clientHeight}, dpi_);
    AdjustWindowRectExForDpi(&place, kWindowStyle, FALSE, 0, dpi_);
    SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);

    SetIcons(instance);
    BuildControls();
    MakeStatusTip(instance);
    portBoxTip_.Create(instance, hwnd_, settingBoxes_[0], dpi_,
                       [this] { return terminal_.PortOverview(); });
    Layout(dpi_);
    SetTimer(hwnd_, kTimerId, static_cast<UINT>(window.timerInterval.count()), nullptr);
    ShowWindow(hwnd_, show);
    UpdateWindow(hwnd_);
    SetFocus(sendPane_);
    return true;
}

bool Form1::PreTranslate(MSG& msg) {
    if (hwnd_ == nullptr) {
        return false;
    }
    // A multi-line edit box keeps Tab for itself; in the send pane Tab moves on, as everywhere
    // else in the window (Ctrl+Tab still types a tab).
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && msg.hwnd == sendPane_ &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        SetFocus(GetNextDlgTabItem(hwnd_, sendPane_, GetKeyState(VK_SHIFT) < 0));
        return true;
    }
    return IsDialogMessageW(hwnd_, &msg);
}

LRESULT CALLBACK Form1::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return form != nullptr ? form->Handle(message, wParam, lParam)
                           : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            if (portBoxTip_.Notify(reinterpret_cast<const NMHDR*>(lParam))) {
                return 0;
            }
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        case WM_GETOBJECT:
            // Named without the blanks that centre the title.
            return AnswerGetObject(hwnd_, wParam, lParam,
                                   {platform::Widen(layout::Window().accessibleName), 0, 0, {}});
        case WM_TIMER:
            if (wParam == kSliceTimerId) {
                KillTimer(hwnd_, kSliceTimerId);  // one slice per request
            }
            if (wParam == kTimerId || wParam == kSliceTimerId) {
                Tick();
            }
            return 0;
        case WM_ACTIVATE:
            // Leaving, the control with the focus is noted; coming back (Alt+Tab, the taskbar, a
            // message box closed), the system gives the focus to Form1 itself, and WM_SETFOCUS
            // hands it on to that control, as a dialog box does.
            if (LOWORD(wParam) == WA_INACTIVE) {
                NoteFocus();
            }
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_CLOSE:
            // The close box, the system menu or Alt+F4: the close sequence, then the window goes;
            // the closing is never refused.
            terminal_.Shutdown();
            DestroyWindow(hwnd_);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;  // a logoff or shutdown is never refused
        case WM_ENDSESSION:
            // The session ends: the system may end the process as soon as this returns, so the
            // close sequence runs now, as for the close box, and the window goes.
            if (wParam != FALSE) {
                terminal_.Shutdown();
                DestroyWindow(hwnd_);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd_, kTimerId);
            KillTimer(hwnd_, kSliceTimerId);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            dpi_ = HIWORD(wParam);
            SetIcons(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)));
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            Layout(dpi_);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

// The frame first, then the controls that take focus in their tab order, then the labels. A
// child made later lies below the ones before it, and the dialog manager's Tab walks the
// children in that order: so Tab follows the table's tab order, and the panes lie on top of the
// captions that reach into them.
void Form1::BuildControls() {
    frame_ = MakeControl(layout::Row(Control::kFrame));
    for (Control control : layout::TabOrder()) {
        MakeControl(layout::Row(control));
    }
    for (const ControlRow& row : layout::Controls()) {
        if (ControlOf(row.role) == nullptr) {
            MakeControl(row);
        }
    }
    for (std::size_t i = 0; i < layout::kSettingCombos.size(); ++i) {
        settingBoxes_[i] = ControlOf(layout::kSettingCombos[i]);
    }
    statusLabel_ = ControlOf(Control::kStatusLabel);
    sendPane_ = ControlOf(Control::kSendPane);
}

HWND Form1::MakeControl(const ControlRow& row) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    HWND control = CreateControl(row, row.kind == ControlKind::kFrame ? hwnd_ : frame_, instance,
                                 terminal_.Display());
    if (row.kind == ControlKind::kReceivePane) {
        receivePane_ = ReceivePane::Of(control);
    } else if (!row.accessibleName.empty()) {
        GiveAccessibleName(control, platform::Widen(row.accessibleName));
    }
    // Each new child goes below the ones made before it.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    controls_[static_cast<std::size_t>(row.role)] = control;
    return control;
}

// The icon at the sizes of the window's DPI, for the title bar and the task switcher.
void Form1::SetIcons(HINSTANCE instance) {
    for (const auto& [which, width, height] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                               std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
        auto* icon = static_cast<HICON>(LoadImageW(
            instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, GetSystemMetricsForDpi(width, dpi_),
            GetSystemMetricsForDpi(height, dpi_), LR_SHARED));
        SendMessageW(hwnd_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void Form1::Layout(UINT dpi) {
    WindowFonts fonts(dpi);
    for (const ControlRow& row : layout::Controls()) {
        HWND control = ControlOf(row.role);
        const RECT rect = Pixels(row.rect, dpi);
        if (row.kind != ControlKind::kFrame) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.For(row.font)), FALSE);
        }
        if (row.kind == ControlKind::kComboBox) {
            PlaceComboBox(control, rect, dpi);
        } else {
            SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (row.kind == ControlKind::kLabel) {
            FitLabel(control);
        }
        if (row.kind == ControlKind::kPushButton) {
            FitButtonCaption(control, fonts);
        }
    }
    fonts_ = std::move(fonts);  // the fonts of the old DPI go only now that no control uses them
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form1::Command(int id, int code) {
    if (id == ControlId(Control::kSendPane)) {
        if (code == EN_CHANGE) {
            SendPaneChanged();
        }
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    // Enter and Escape outside the send pane come as IDOK and IDCANCEL, which nothing takes.
    switch (id - kFirstControlId) {
        case static_cast<int>(Control::kOpenButton):
            OpenPortClicked();
            break;
        case static_cast<int>(Control::kSaveButton):
            SaveCaptureClicked();
            break;
        case static_cast<int>(Control::kClearBothButton):
            ClearBothPanes();
            break;
        case static_cast<int>(Control::kClearSendButton):
            ClearSendPane();
            break;
        case static_cast<int>(Control::kClearReceiveButton):
            ClearReceivePane();
            break;
        case static_cast<int>(Control::kQuitButton):
            QuitProgram();
            break;
        default:
            break;
    }
}

void Form1::OpenPortClicked() {
    std::array<std::string, 6> bytes;
    core::SettingTexts texts;
    for (std::size_t i = 0; i < settingBoxes_.size(); ++i) {
        bytes[i] = ToCp1250(AsUtf16(WindowText(settingBoxes_[i])));
        texts[i] = bytes[i];
    }
    const core::Terminal::OpenStatus status = terminal_.OpenPort(texts);
    SetWindowTextW(statusLabel_, AsWide(FromCp1250(status.text)).c_str());
    FitLabel(statusLabel_);
    // Label1 keeps the designed text; the reason, when the library knows one, is its tooltip.
    SetStatusTip(status.reason);
}

void Form1::MakeStatusTip(HINSTANCE instance) {
    statusTip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance, nullptr);
    if (statusTip_ == nullptr) {
        return;  // the window works without it; only the reason stays unseen
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = frame_;
    tool.uId = reinterpret_cast<UINT_PTR>(statusLabel_);
    tool.lpszText = statusTipText_.data();
    SendMessageW(statusTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A long reason wraps instead of running off the screen.
    SendMessageW(statusTip_, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, static_cast<int>(dpi_), 96));
}

// An empty text shows no tooltip at all.
void Form1::SetStatusTip(const std::string& utf8) {
    if (statusTip_ == nullptr) {
        return;
    }
    statusTipText_ = platform::Widen(utf8);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = frame_;
    tool.uId = reinterpret_cast<UINT_PTR>(statusLabel_);
    tool.lpszText = statusTipText_.data();
    SendMessageW(statusTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Form1::SaveCaptureClicked() {
    const core::SaveResult result = terminal_.SaveCapture();
    if (!result.ok) {
        // The box disables the window, which takes the focus from its control before the window
        // is left: so the control is noted now.
        NoteFocus();
        MessageBoxW(hwnd_, platform::Widen(result.message).c_str(), L"Uložení se nezdařilo",
                    MB_OK | MB_ICONWARNING);
    }
}

void Form1::Tick() {
    const core::TickAction action = terminal_.Tick();
    if (action.repaint != core::PaneRepaint::kNone) {
        receivePane_->ContentAppended(action.repaint == core::PaneRepaint::kNow);
    }
    if (action.nextSliceSoon) {
        // Setting the timer again replaces a pending one: a single chain of slices.
        SetTimer(hwnd_, kSliceTimerId, static_cast<UINT>(core::kNextSliceDelay.count()), nullptr);
    }
}

void Form1::NoteFocus() {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd_, focus)) {
        lastFocus_ = focus;
    }
}

// The control noted when the window was left; the send pane, where the focus starts, when none
// was.
void Form1::RestoreFocus() {
    HWND target = lastFocus_ != nullptr && IsWindow(lastFocus_) ? lastFocus_ : sendPane_;
    if (target != nullptr && IsWindowEnabled(target) != FALSE) {
        SetFocus(target);
    }
}

// Reads only the end of the text, straight from the control's own buffer, so a long pane costs
// nothing per keystroke.
void Form1::SendPaneChanged() {
    sendPaneChanged_ = true;
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(sendPane_));
    const std::size_t count = std::min(length, kSendTailUnits);
    std::u16string end;
    auto buffer = reinterpret_cast<HLOCAL>(SendMessageW(sendPane_, EM_GETHANDLE, 0, 0));
    if (const auto* text = static_cast<const wchar_t*>(buffer ? LocalLock(buffer) : nullptr)) {
        end.assign(text + (length - count), text + length);
        LocalUnlock(buffer);
    } else {
        const std::wstring whole = WindowText(sendPane_);
        end =
            AsUtf16(std::wstring_view(whole).substr(whole.size() - std::min(whole.size(), count)));
    }
    terminal_.SendTypedByte(SendTail(end));
}

void Form1::SetSendPaneText(const wchar_t* text) {
    sendPaneChanged_ = false;
    SetWindowTextW(sendPane_, text);
    if (!sendPaneChanged_) {
        SendPaneChanged();
    }
}

void Form1::ClearSendPane() {
    SetSendPaneText(L"");
}

void Form1::ClearReceivePane() {
    terminal_.ClearReceivePane();
    receivePane_->ContentReplaced();
}

void Form1::ClearBothPanes() {
    SetSendPaneText(L" ");
    ClearReceivePane();
}

// Ends at once: the message loop stops before any further tick or event, and the window goes
// without WM_CLOSE, so the close sequence does not run again.
void Form1::QuitProgram() {
    terminal_.Shutdown();
    KillTimer(hwnd_, kTimerId);
    KillTimer(hwnd_, kSliceTimerId);
    ended_ = true;
    PostQuitMessage(0);
}

}  // namespace korvel::ui

/*
 * Makes the Win32 control for each layout row and fits it once it is placed. Combo boxes are sized
 * so that their field matches the row's rectangle, labels widen to their text, and push buttons
 * shrink their font until the caption fits. CreateControl makes each control at zero size; the
 * caller places it afterwards and then calls the fitting functions. Those functions measure with
 * the font already set on the control, so the font must be set before any fitting.
 */
#include "controls.h"

#include <commctrl.h>

#include <cmath>

#include "caption_fit.h"
#include "control_ids.h"
#include "receive_pane.h"
#include "system_text_win.h"

namespace korvel::ui {

using layout::ControlKind;

HWND CreateControl(const layout::ControlRow& row, HWND parent, HINSTANCE instance,
                   const core::DisplayStore& store) {
    const std::wstring text = platform::Widen(row.text);
    // The control identifier travels in the HMENU argument, as Win32 child windows take it, and is
    // ControlId of the row's role.
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(row.role)));
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    constexpr DWORD kFocus = kChild | WS_TABSTOP;
    switch (row.kind) {
        case ControlKind::kFrame:
            // WS_EX_CONTROLPARENT lets the dialog manager's Tab walk into the frame's children,
            // which are the real controls.
            return CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClass, L"", kChild | WS_CLIPCHILDREN,
                                   0, 0, 0, 0, parent, id, instance, nullptr);
        case ControlKind::kComboBox: {
            // Unsorted, with an edit field that scrolls as the text grows; the field keeps the
            // system's limit of 30,000 characters for what is typed or pasted.
            HWND combo = CreateWindowExW(0, WC_COMBOBOXW, L"",
                                         kFocus | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0,
                                         0, 0, parent, id, instance, nullptr);
            // Items are added in table order. Because the box is unsorted, CB_ADDSTRING returns
            // the position just added, and the item equal to the row's text becomes the selection.
            for (std::string_view item : row.items) {
                const std::wstring wide = platform::Widen(item);
                const LRESULT index =
                    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
                if (item == row.text) {
                    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
                }
            }
            // The field text is set after the items, so a starting text that matches none of them
            // still shows.
            SetWindowTextW(combo, text.c_str());
            return combo;
        }
        case ControlKind::kPushButton:
            // Never a default button: Enter belongs to the send pane.
            return CreateWindowExW(0, WC_BUTTONW, text.c_str(),
                                   kFocus | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER,
                                   0, 0, 0, 0, parent, id, instance, nullptr);
        case ControlKind::kLabel: {
            // The status label takes the mouse, so that its tooltip (why an open failed) shows.
            const DWORD notify = row.role == layout::Control::kStatusLabel ? SS_NOTIFY : 0;
            return CreateWindowExW(0, WC_STATICW, text.c_str(),
                                   kChild | SS_LEFT | SS_NOPREFIX | notify, 0, 0, 0, 0, parent, id,
                                   instance, nullptr);
        }
        case ControlKind::kSendPane: {
            HWND pane =
                CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, text.c_str(),
                                kFocus | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                                0, 0, 0, 0, parent, id, instance, nullptr);
            SendMessageW(pane, EM_SETLIMITTEXT, 0, 0);  // no limit of its own
            return pane;
        }
        case ControlKind::kReceivePane: {
            // If the pane cannot be made, null is returned, as for a failed CreateWindowExW.
            ReceivePane* pane = ReceivePane::Create(parent, ControlId(row.role), store);
            return pane != nullptr ? pane->Handle() : nullptr;
        }
    }
    return nullptr;
}

// A drop-down combo box's height is that of its field; the height it is given is that of the
// field with its list open.
void PlaceComboBox(HWND combo, const RECT& rect, UINT dpi) {
    // The window is asked for the field height plus the open list. For example, a 21-pixel field
    // with 5 items of 15 pixels and 2-pixel edges asks for 21 + 75 + 4 = 100 pixels.
    const int height = rect.bottom - rect.top;
    const auto items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    const auto itemHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(combo, nullptr, rect.left, rect.top, rect.right - rect.left,
                 height + items * itemHeight + 2 * GetSystemMetricsForDpi(SM_CYEDGE, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The field's height follows its item height, which some systems round or offset: the box
    // is measured again and the request corrected until it fits.
    auto requested = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    // Makes at most four corrections. Each one reads the real height and moves the field's item
    // height (index -1) by the difference: wanted 21 and got 23 turns a request of 18 into 16. The
    // loop stops on a match, or when a correction would make the item height zero or less.
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT now{};
        GetWindowRect(combo, &now);
        const int error = height - (now.bottom - now.top);
        if (error == 0 || requested + error <= 0) {
            break;
        }
        requested += error;
        SendMessageW(combo, CB_SETITEMHEIGHT, WPARAM(-1), requested);
    }
}

void FitLabel(HWND label) {
    // The text is measured with the font the label holds, so that font must be set first.
    const std::wstring text = WindowText(label);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE needed{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &needed);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT rect{};
    GetClientRect(label, &rect);
    // Only widens the label; its height and position stay, and a label that already fits keeps its
    // width.
    if (needed.cx > rect.right) {
        SetWindowPos(label, nullptr, 0, 0, needed.cx, rect.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void FitButtonCaption(HWND button, WindowFonts& fonts) {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    LOGFONTW logical{};
    // With no font, an unreadable font, or a height of 0 there is nothing to scale, and the button
    // keeps its font.
    if (font == nullptr || GetObjectW(font, sizeof(logical), &logical) == 0 ||
        logical.lfHeight == 0) {
        return;
    }
    // The caption's area: the client less the button's edge and focus frame on each side.
    RECT area{};
    GetClientRect(button, &area);
    const UINT dpi = GetDpiForWindow(button);
    InflateRect(&area, -2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi),
                -2 * GetSystemMetricsForDpi(SM_CYEDGE, dpi));
    const std::wstring caption = WindowText(button);
    HDC dc = GetDC(button);
    // Wraps the caption at the area's width using a trial font of the given height, made and
    // destroyed on each call. A word wider than the area makes DrawTextW report a wider rectangle,
    // which counts as not fitting.
    const auto fits = [&](double height) {
        LOGFONTW measured = logical;
        measured.lfHeight = static_cast<LONG>(std::lround(height));
        HFONT trial = CreateFontIndirectW(&measured);
        HGDIOBJ old = SelectObject(dc, trial);
        RECT needed{0, 0, area.right - area.left, 0};
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(trial);
        return needed.right - needed.left <= area.right - area.left &&
               needed.bottom - needed.top <= area.bottom - area.top;
    };
    // lfHeight may be negative or positive. FittingSize searches the magnitude and copysign
    // restores the sign, so -16 is searched as 16 and a result of 12.4 becomes -12.
    const double height = static_cast<double>(logical.lfHeight);
    const double fitting = layout::FittingSize(
        std::abs(height), [&](double size) { return fits(std::copysign(size, height)); });
    ReleaseDC(button, dc);
    // The font changes only when a smaller size was found. WM_SETFONT with FALSE does not redraw,
    // and the font stays owned by `fonts`, which must outlive its use by the button.
    if (fitting < std::abs(height)) {
        const auto resized = static_cast<LONG>(std::lround(std::copysign(fitting, height)));
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.Resized(font, resized)),
                     FALSE);
    }
}

std::wstring WindowText(HWND window) {
    // The buffer has room for the terminating zero. The string is then cut to the count actually
    // copied, so a failed call gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace korvel::ui

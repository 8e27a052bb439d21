#include "port_box_tip.h"

#include <commctrl.h>

#include "system_text_win.h"

namespace korvel::ui {

void PortBoxTip::Create(HINSTANCE instance, HWND owner, HWND box, UINT dpi,
                        std::function<std::string()> text) {
    text_ = std::move(text);
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
    if (tip_ == nullptr) {
        return;
    }
    // The text field covers most of the box and takes the mouse there: both are the tool.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof(parts);
    GetComboBoxInfo(box, &parts);
    for (HWND part : {box, parts.hwndItem}) {
        if (part == nullptr) {
            continue;
        }
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = owner;  // which gets TTN_GETDISPINFO
        tool.uId = reinterpret_cast<UINT_PTR>(part);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Its lines break where the text breaks them, and a long one wraps.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, MulDiv(600, static_cast<int>(dpi), 96));
    // Shown long enough to read several lines.
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

bool PortBoxTip::Notify(const NMHDR* header) {
    if (tip_ == nullptr || header->hwndFrom != tip_ || header->code != TTN_GETDISPINFOW) {
        return false;
    }
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
    shown_ = platform::Widen(text_());
    info->lpszText = shown_.data();
    info->szText[0] = L'\0';
    info->hinst = nullptr;
    return true;
}

}  // namespace korvel::ui

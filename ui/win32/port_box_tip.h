#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <string>

namespace korvel::ui {

// The port box's tooltip: each time the mouse rests on the box, the tooltip asks its owner for
// the text (TTN_GETDISPINFO), which is then made afresh, so that an adapter plugged in a moment
// ago shows; nothing is asked, and nothing on the screen changes, until then. An empty text
// shows no tooltip. The text is shown as it is: a tooltip has no markup, and its & is no prefix.
class PortBoxTip {
public:
    // The tooltip goes with its owner window.
    PortBoxTip() = default;
    PortBoxTip(const PortBoxTip&) = delete;
    PortBoxTip& operator=(const PortBoxTip&) = delete;

    // The tooltip of `box` (a drop-down combo box, with its text field) in `owner`, which passes
    // its WM_NOTIFY messages to Notify(). The window works on without it if it cannot be made.
    void Create(HINSTANCE instance, HWND owner, HWND box, UINT dpi,
                std::function<std::string()> text);
    // Fills in the text when `header` asks this tooltip for it; false for any other notice.
    bool Notify(const NMHDR* header);

private:
    HWND tip_ = nullptr;
    std::function<std::string()> text_;
    std::wstring shown_;  // the tooltip reads it after Notify returns
};

}  // namespace korvel::ui

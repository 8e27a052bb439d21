#pragma once

#define WIN32_LEAN_AND_MEAN
#include <oleacc.h>
#include <windows.h>

#include <functional>
#include <string>

namespace korvel::ui {

// What a screen reader gets (MSAA) for a window of ours: the system's own accessible object for
// it, with what the window cannot say for itself put in front. A combo box shows only its value
// and a pane has no caption of its own, so they get a name; the receive pane, a window class of
// ours, also gets the role, states and value of a read-only text box. Everything else (place,
// children, focus, the combo box's list) is the system's.
struct AccessibleFacts {
    std::wstring name;
    LONG role = 0;                        // 0: the system's
    LONG addedStates = 0;                 // on top of the system's
    std::function<std::wstring()> value;  // empty: the system's
};

// The answer to WM_GETOBJECT: for OBJID_CLIENT the object with `facts`, for OBJID_WINDOW (whose
// name would be the window's text) with the name alone, otherwise what the system answers.
LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts);

// Makes a control of the system's (a combo box, an edit box) give readers `name`: its window
// answers WM_GETOBJECT with it from now on.
bool GiveAccessibleName(HWND control, std::wstring name);

}  // namespace korvel::ui

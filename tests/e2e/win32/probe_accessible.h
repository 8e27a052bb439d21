#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// The probe's questions a screen reader would ask, from outside the program as a reader does:
// through MSAA (oleacc), across the process boundary.
namespace korvel::probe {

// {"role":R,"state":S,"name":"...","value":"..."} of a window's client object
// (AccessibleObjectFromWindow), or {"error":"..."}.
std::string Accessible(HWND window);

// How many EVENT_OBJECT_VALUECHANGE events `window` raises in `seconds`: {"count":N}.
std::string ValueChanges(HWND window, double seconds);

}  // namespace korvel::probe

#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace korvel::ui {

// Frame1: a plain window of our own that draws a border around the controls it holds and passes
// their notifications on to the window, since a group box would keep them. It is a control
// parent, so the dialog manager's Tab walks into it.
bool RegisterFrameClass(HINSTANCE instance);

}  // namespace korvel::ui

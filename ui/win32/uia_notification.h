#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>
#include <uiautomationcore.h>

#include <string>

namespace korvel::ui {

// UI Automation's notification: a reader speaks its text without moving the user's focus.
// Documented values: kind "other", and processing "finish what is being said, then the most
// recent".
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingCurrentThenMostRecent = 4;
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple* provider, int kind,
                                                int processing, BSTR displayString,
                                                BSTR activityId);

// The system's UiaRaiseNotificationEvent (Windows 10 1709 and later), looked up once at run time
// so that the program starts where it is missing (older Windows, Wine); null there.
RaiseNotificationEvent NotificationRoutine();
// Makes the notification go through `routine` instead, and gives back the one it replaced:
// how a test sees the calls where the system has no routine of its own.
RaiseNotificationEvent ReplaceNotificationRoutine(RaiseNotificationEvent routine);

// Speaks `text` for the window `hwnd` through NotificationRoutine(); says nothing where there is
// none.
void RaiseNotification(HWND hwnd, const std::u16string& text);

}  // namespace korvel::ui

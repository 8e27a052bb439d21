/*
 * Presents the receive pane to screen readers through MSAA and keeps them told about new text.
 * AnswerReceivePaneObject describes the pane as a read-only text box whose value is computed only
 * when a reader asks. ReceivePaneValueEvents throttles change reports: Appended either notifies at
 * once or arms a one-shot timer for the rest of the interval, and Timer later does the notifying.
 * Notify raises the MSAA value change and UI Automation's text change, then Announce speaks new
 * lines through a notification routine looked up at run time, and re-arms the timer when the
 * announcer holds lines back.
 */
#include "receive_pane_accessible.h"

#include <oleacc.h>
#include <uiautomationcore.h>

#include <chrono>

#include "accessible_proxy.h"
#include "form1_layout.h"
#include "receive_text_model.h"
#include "system_text_win.h"

namespace korvel::ui {

namespace {

// UI Automation's notification, from Windows 10 1709 on: looked up at run time, so the program
// starts on any Windows (and under Wine, which may lack it), and says nothing where it is missing.
// The kind and processing are the documented values: "other", and finish what is being said,
// then the most recent.
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingCurrentThenMostRecent = 4;
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

// The statics load the library and look up the routines once per process; a failed lookup stays
// null and every later call returns at once. The module is never freed.
void RaiseNotification(HWND hwnd, const std::u16string& text) {
    static const HMODULE module =
        LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return;
    }
    static const auto host = reinterpret_cast<HostProviderFromHwnd>(
        reinterpret_cast<void*>(GetProcAddress(module, "UiaHostProviderFromHwnd")));
    static const auto raise = reinterpret_cast<RaiseNotificationEvent>(
        reinterpret_cast<void*>(GetProcAddress(module, "UiaRaiseNotificationEvent")));
    // The host provider comes with a reference, released at the end.
    IRawElementProviderSimple* provider = nullptr;
    if (host == nullptr || raise == nullptr || FAILED(host(hwnd, &provider)) ||
        provider == nullptr) {
        return;
    }
    BSTR display = SysAllocStringLen(reinterpret_cast<const wchar_t*>(text.data()),
                                     static_cast<UINT>(text.size()));
    // The activity id lets readers tell these notifications apart from others.
    BSTR activity = SysAllocString(L"KorvelReceivedLines");
    raise(provider, kNotificationKindOther, kNotificationProcessingCurrentThenMostRecent, display,
          activity);
    SysFreeString(activity);
    SysFreeString(display);
    provider->Release();
}

}  // namespace

LRESULT AnswerReceivePaneObject(HWND pane, WPARAM wParam, LPARAM lParam,
                                const core::DisplayStore& store) {
    // The value lambda keeps a reference to the store and runs only when a reader asks for the
    // value.
    AccessibleFacts facts{
        platform::Widen(layout::Row(layout::Control::kReceivePane).accessibleName),
        ROLE_SYSTEM_TEXT,
        STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE,
        [&store] { return ReceivePaneValue(store); },
    };
    return AnswerGetObject(pane, wParam, lParam, facts);
}

std::wstring ReceivePaneValue(const core::DisplayStore& store) {
    const core::ReceiveTextModel model(store);
    const core::ReceiveTextModel::Range newest = model.Appended(0);
    const std::u16string text = model.Text(newest.begin, newest.end);
    // Widens unit by unit; char16_t and wchar_t are the same size on Windows.
    return std::wstring(text.begin(), text.end());
}

void ReceivePaneValueEvents::Appended() {
    // A timer is already armed and will report this append too.
    if (pending_) {
        return;
    }
    const ULONGLONG now = GetTickCount64();
    // lastMs_ starts at 0, so the first append notifies at once. With the last report at 1000 ms
    // and now 1030, 30 < 100, so the timer is set for the remaining 70 ms.
    if (now - lastMs_ >= kIntervalMs) {
        Notify();
        return;
    }
    pending_ = true;
    SetTimer(pane_, kTimerId, static_cast<UINT>(kIntervalMs - (now - lastMs_)), nullptr);
}

bool ReceivePaneValueEvents::Timer(WPARAM id) {
    if (id != kTimerId) {
        return false;
    }
    // Killing the timer makes it one-shot.
    KillTimer(pane_, kTimerId);
    pending_ = false;
    Notify();
    return true;
}

void ReceivePaneValueEvents::Notify() {
    // lastMs_ is set before Announce, which takes it as the current time.
    lastMs_ = GetTickCount64();
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, pane_, OBJID_CLIENT, CHILDID_SELF);
    uia_.TextChanged();
    Announce();
}

void ReceivePaneValueEvents::Announce() {
    // Lines are spoken only while the pane has the focus; the change events above go out
    // regardless.
    if (GetFocus() != pane_) {
        return;
    }
    if (const auto said = announcer_.Announcement(std::chrono::milliseconds(lastMs_))) {
        RaiseNotification(pane_, *said);
    }
    // !pending_ keeps this from re-arming a timer that is already running.
    if (announcer_.Waiting() && !pending_) {
        // Lines held back for the interval are told when it ends.
        pending_ = true;
        SetTimer(pane_, kTimerId, static_cast<UINT>(core::LineAnnouncer::kInterval.count()),
                 nullptr);
    }
}

}  // namespace korvel::ui

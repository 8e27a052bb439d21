#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "display_store.h"
#include "line_announcer.h"
#include "receive_pane_uia.h"

namespace korvel::ui {

// The receive pane as a screen reader sees it through MSAA: a read-only text box named by the
// caption above it, whose value is the newest text (at most ReceiveTextModel::kMaxEventText
// characters, as shown: decoded, line breaks as CR LF), so that a reader reads what arrived
// rather than the whole pane, which may hold megabytes.
LRESULT AnswerReceivePaneObject(HWND pane, WPARAM wParam, LPARAM lParam,
                                const core::DisplayStore& store);
// That value, which UI Automation's value pattern gives too.
std::wstring ReceivePaneValue(const core::DisplayStore& store);

// Tells readers that text arrived in the pane (EVENT_OBJECT_VALUECHANGE, and UI Automation's
// text-changed event when a reader listens for it) at most once a tick: a
// flood of slices between ticks is one event, the last one sent when its tick is due. While the
// pane has the focus, the new lines are also spoken (UI Automation's notification, Windows 10
// 1709 and later), as LineAnnouncer decides: each line, or one summary for a flood.
class ReceivePaneValueEvents {
public:
    ReceivePaneValueEvents(HWND pane, const core::DisplayStore& store, ReceivePaneUia& uia)
        : pane_(pane), uia_(uia), announcer_(store) {}

    void Appended();
    // After a clear, and when the pane gains the focus: only lines from now on are spoken.
    void StartFromNow() { announcer_.StartFromNow(); }
    // The pane's WM_TIMER: true when it was this timer's.
    bool Timer(WPARAM id);

    static constexpr UINT_PTR kTimerId = 0x4B56;  // 'KV'
    static constexpr ULONGLONG kIntervalMs = 100;

private:
    void Notify();
    void Announce();

    HWND pane_;
    ReceivePaneUia& uia_;
    core::LineAnnouncer announcer_;
    ULONGLONG lastMs_ = 0;
    bool pending_ = false;
};

}  // namespace korvel::ui

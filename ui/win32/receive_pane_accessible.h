#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "display_store.h"

namespace korvel::ui {

// The receive pane as a screen reader sees it through MSAA: a read-only text box named by the
// caption above it, whose value is the newest text (at most ReceiveTextModel::kMaxEventText
// characters, as shown: decoded, line breaks as CR LF), so that a reader reads what arrived
// rather than the whole pane, which may hold megabytes.
LRESULT AnswerReceivePaneObject(HWND pane, WPARAM wParam, LPARAM lParam,
                                const core::DisplayStore& store);

// Tells readers that text arrived in the pane (EVENT_OBJECT_VALUECHANGE) at most once a tick: a
// flood of slices between ticks is one event, the last one sent when its tick is due.
class ReceivePaneValueEvents {
public:
    explicit ReceivePaneValueEvents(HWND pane) : pane_(pane) {}

    void Appended();
    // The pane's WM_TIMER: true when it was this timer's.
    bool Timer(WPARAM id);

    static constexpr UINT_PTR kTimerId = 0x4B56;  // 'KV'
    static constexpr ULONGLONG kIntervalMs = 100;

private:
    void Notify();

    HWND pane_;
    ULONGLONG lastMs_ = 0;
    bool pending_ = false;
};

}  // namespace korvel::ui

#pragma once

#include <chrono>

#include "receive_poller.h"

namespace korvel::core {

// When the receive pane shows what a tick appended.
enum class PaneRepaint {
    kNone,   // nothing was appended
    kLater,  // with the window's next repaint
    kNow,    // at once: a line break arrived
};

// What the window does after one tick (or one slice of a drain): the same in both windows.
struct TickAction {
    PaneRepaint repaint = PaneRepaint::kNone;
    // The drain stopped on its time budget with bytes still waiting: the next slice runs after
    // kNextSliceDelay rather than at the next tick, so the display keeps up with the drain.
    bool nextSliceSoon = false;

    friend bool operator==(const TickAction&, const TickAction&) = default;
};

// Between two slices of a long drain. A timer not yet due when a slice ends lets the window's
// event loop first handle what arrived meanwhile (input, paints, pings), so the window answers
// within one slice; a zero-time timer or a posted message would run ahead of them.
inline constexpr std::chrono::milliseconds kNextSliceDelay{1};

TickAction TickActionOf(const PollResult& result);

}  // namespace korvel::core

/*
 * Turns one poll's result into the window's next action.
 */
#include "tick_action.h"

namespace korvel::core {

TickAction TickActionOf(const PollResult& result) {
    TickAction action;
    // This is checked first, so a tick that brings a line break repaints at once even when it read
    // other bytes too.
    if (result.lineBreak) {
        action.repaint = PaneRepaint::kNow;
    } else if (result.bytesRead > 0) {
        action.repaint = PaneRepaint::kLater;
    }
    action.nextSliceSoon = result.budgetUsed;
    return action;
}

}  // namespace korvel::core

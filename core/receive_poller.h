#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "display_store.h"
#include "serial_library.h"

namespace korvel::core {

struct PollResult {
    std::size_t bytesRead = 0;  // bytes taken from the library this tick
    bool lineBreak = false;     // a CR arrived: the pane should redraw now
    bool budgetUsed = false;    // the drain stopped on its time budget; bytes still wait
};

// One tick's time budget: it leaves room for the repaint within 25 ms of work per tick.
inline constexpr std::chrono::nanoseconds kTickBudget = std::chrono::milliseconds(22);

// One tick of the receive poller: while ComPort is above 0, takes bytes from READBYTE until it
// gives -1 (or a code outside -1..255, or the time budget is spent) and appends them to the
// display text: CR becomes CR LF, LF is dropped, every other byte is appended as it is.
PollResult PollReceived(SerialLibrary& library, std::int16_t comPort, DisplayStore& display,
                        std::chrono::nanoseconds budget = kTickBudget);

}  // namespace korvel::core

#include "receive_poller.h"

namespace korvel::core {
namespace {

// Reading the clock costs far more than taking a byte, so the budget is checked only this often.
constexpr std::size_t kBytesBetweenClockChecks = 4096;

constexpr std::int16_t kCarriageReturn = 13;
constexpr std::int16_t kLineFeed = 10;

}  // namespace

PollResult PollReceived(SerialLibrary& library, std::int16_t comPort, DisplayStore& display,
                        std::chrono::nanoseconds budget) {
    PollResult result;
    if (comPort <= 0) {
        return result;
    }
    const bool wasFull = display.Full();
    const auto start = std::chrono::steady_clock::now();
    std::size_t untilClockCheck = kBytesBetweenClockChecks;
    for (;;) {
        // A full pane takes nothing more: the bytes wait in the library and the system, as they
        // do when the window is slow, until the pane is saved and cleared.
        if (!display.MakeRoom()) {
            result.filled = !wasFull;
            break;
        }
        const std::int16_t code = library.READBYTE(comPort);
        // -1: nothing is waiting. Any other code outside a byte is a library fault; the drain
        // ends there rather than showing or looping on it.
        if (code < 0 || code > 255) {
            break;
        }
        ++result.bytesRead;
        if (code == kCarriageReturn) {
            display.AppendLineBreak();
            result.lineBreak = true;
        } else if (code != kLineFeed) {
            display.AppendByte(static_cast<char>(code));
        }
        if (--untilClockCheck == 0) {
            untilClockCheck = kBytesBetweenClockChecks;
            if (std::chrono::steady_clock::now() - start >= budget) {
                // The rest stays in the library for the next tick.
                result.budgetUsed = true;
                break;
            }
        }
    }
    return result;
}

}  // namespace korvel::core

/*
 * Connects the port connection, the library and the receive pane. An open looks up its failure
 * reason only after a failed status. Ticks poll until Shutdown has run, and Shutdown closes the
 * port only the first time it is called.
 */
#include "terminal.h"

#include "open_failure_text.h"

namespace korvel::core {

Terminal::OpenStatus Terminal::OpenPort(const SettingTexts& texts) {
    OpenStatus status{connection_.OpenPort(texts), {}};
    if (status.text == kStatusFailed) {
        status.reason = OpenFailureText(library_, texts);
    }
    return status;
}

TickAction Terminal::Tick(std::chrono::nanoseconds budget) {
    if (shutDown_) {
        return {};
    }
    return TickActionOf(PollReceived(library_, ComPort(), display_, budget));
}

void Terminal::Shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    connection_.ClosePort();
}

}  // namespace korvel::core

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "byte_sender.h"
#include "capture_log.h"
#include "display_store.h"
#include "port_connection.h"
#include "receive_poller.h"
#include "serial_library.h"
#include "tick_action.h"

namespace korvel::core {

// The terminal's state and operations, one object for the window to bind its events to.
class Terminal {
public:
    Terminal(SerialLibrary& library, const Clock& clock, std::string capturePath = "DATA.TXT")
        : library_(library), connection_(library), capture_(clock, std::move(capturePath)) {}

    // The status label's text after Command1, and why the open failed (for its tooltip).
    struct OpenStatus {
        std::string_view text;  // "COM OPEN" or "COM CHYBA"
        // In Czech, UTF-8; empty after a good open, and when the library cannot tell why.
        std::string reason;
    };
    OpenStatus OpenPort(const SettingTexts& texts);

    // One tick of Timer1, or one slice of a drain that went on after its tick: PollReceived,
    // then what the window does next. Nothing once the close sequence has run.
    TickAction Tick(std::chrono::nanoseconds budget = kTickBudget);

    // For the port box's tooltip: which device each port number opens now; empty when the
    // library cannot tell. Asked only when it is shown, since it looks at the system afresh.
    std::string PortOverview() { return library_.PortOverview(); }

    // tail: the send pane's text (or its last five characters at least), CR LF line breaks.
    void SendTypedByte(std::string_view tail) { core::SendTypedByte(library_, ComPort(), tail); }
    SaveResult SaveCapture() { return capture_.SaveCapture(display_); }
    // The receive pane's clear: one blank stays.
    void ClearReceivePane() { display_.Assign(" "); }

    // The close sequence of every path that ends the program: DTR off, RTS off, CLOSECOM, the
    // first time only, so each window calls it from every such path without a flag of its own.
    // It closes only the port: the capture file is open only within one save, which runs to its
    // end before any other event, so no capture channel is ever open here to be closed.
    void Shutdown();

    std::int16_t ComPort() const { return connection_.ComPort(); }
    const DisplayStore& Display() const { return display_; }

private:
    SerialLibrary& library_;
    PortConnection connection_;
    DisplayStore display_;
    CaptureLog capture_;
    bool shutDown_ = false;
};

}  // namespace korvel::core

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "byte_sender.h"
#include "capture_log.h"
#include "display_store.h"
#include "memory_ceiling.h"
#include "open_failure_text.h"
#include "port_connection.h"
#include "receive_poller.h"
#include "serial_library.h"

namespace korvel::core {

// The terminal's state and operations, one object for the window to bind its events to.
class Terminal {
public:
    Terminal(SerialLibrary& library, const Clock& clock, std::string capturePath = "DATA.TXT")
        : library_(library), connection_(library), capture_(clock, std::move(capturePath)) {
        display_.SetCeiling(PaneCeiling(SystemMemoryLimits()));
    }

    std::string_view OpenPort(const SettingTexts& texts) { return connection_.OpenPort(texts); }
    // After a failed OpenPort with `texts`: why, in Czech, as far as the library can tell.
    std::string OpenFailureText(const SettingTexts& texts) {
        return core::OpenFailureText(library_, texts);
    }
    void ClosePort() { connection_.ClosePort(); }
    PollResult PollReceived() { return core::PollReceived(library_, ComPort(), display_); }
    // tail: the send pane's text (or its last five characters at least), CR LF line breaks.
    void SendTypedByte(std::string_view tail) { core::SendTypedByte(library_, ComPort(), tail); }
    SaveResult SaveCapture() { return capture_.SaveCapture(display_); }
    // The receive pane's clear: one blank stays. A full pane takes bytes again.
    void ClearReceivePane() { display_.Assign(" "); }
    // The close sequence of the quit and close paths. It closes only the port: the capture file
    // is open only within one save, which runs to its end before any other event, so no capture
    // channel is ever open here to be closed.
    void Shutdown() { connection_.ClosePort(); }

    std::int16_t ComPort() const { return connection_.ComPort(); }
    const DisplayStore& Display() const { return display_; }

private:
    SerialLibrary& library_;
    PortConnection connection_;
    DisplayStore display_;
    CaptureLog capture_;
};

}  // namespace korvel::core

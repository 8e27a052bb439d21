#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "rs232.h"
#include "system_error.h"

namespace korvel::serial {

// Why a port could not be opened, as OPENFAILURE returns it.
enum class OpenReason : std::int16_t {
    kNone = RS232_REASON_NONE,
    kNoDevice = RS232_REASON_NO_DEVICE,
    kPermission = RS232_REASON_PERMISSION,
    kHeld = RS232_REASON_HELD,
    kNotSerial = RS232_REASON_NOT_SERIAL,
    kSettings = RS232_REASON_SETTINGS,
    kOther = RS232_REASON_OTHER,
};

// A failed open as a value: the reason, what failed (a system call with the system's code, or
// the library's own finding with no code), and what more is known: the program that holds the
// device, or the group that may use it. Text is made from it only where it is shown.
struct OpenFailure {
    OpenReason reason = OpenReason::kNone;
    std::string_view what;  // "open", "flock", "a virtual console", ...: a literal
    std::error_code code;   // empty for the library's own findings
    std::string detail;     // kHeld: the holder's name; kPermission: the device's group

    explicit operator bool() const { return reason != OpenReason::kNone; }

    static OpenFailure System(OpenReason reason, const platform::SystemError& error) {
        return {reason, error.operation, error.code, {}};
    }
    static OpenFailure Finding(OpenReason reason, std::string_view what) {
        return {reason, what, {}, {}};
    }
};

// For the standard error stream and the trace: "open: Permission denied (group dialout)".
std::string Describe(const OpenFailure& failure);

// OPENFAILURE's detail text: the holder's name (kHeld), the device's group (kPermission), or
// otherwise the system's words (or the library's finding).
std::string DetailText(const OpenFailure& failure);

}  // namespace korvel::serial

#pragma once

#include <cstdint>
#include <string>

namespace korvel::core {

// Why an open failed, as far as the library can tell.
enum class OpenFailureReason {
    kUnknown,  // the library succeeded, cannot tell, or was never asked
    kNoDevice,
    kPermission,
    kHeld,
    kNotSerial,
    kSettings,
    kOther,
};

struct OpenFailure {
    OpenFailureReason reason = OpenFailureReason::kUnknown;
    // kHeld: the holding program's name; kPermission: the group that may use the device; other
    // reasons: the system's words. UTF-8; may be empty.
    std::string detail;

    bool operator==(const OpenFailure&) const = default;
};

// The six routines of the serial-port library, as the terminal logic calls them, and what it may
// ask beyond them. The real
// implementation forwards to the library loaded at run time; tests record the calls.
// Argument widths are those of the library's C interface.
class SerialLibrary {
public:
    virtual ~SerialLibrary() = default;

    // 0: the port was not opened; any other value: it is open.
    virtual std::int16_t OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                                 std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                                 std::int16_t bufferSize) = 0;
    virtual void CLOSECOM(std::int16_t port) = 0;
    virtual void DTR(std::int16_t port, std::int16_t state) = 0;
    virtual void RTS(std::int16_t port, std::int16_t state) = 0;
    virtual void SENDBYTE(std::int16_t port, std::int16_t value) = 0;
    // The next received byte 0 to 255, or -1 when none is waiting.
    virtual std::int16_t READBYTE(std::int16_t port) = 0;

    // Why the last OPENCOM of `port` failed. Not one of the six: a library that cannot tell
    // (a foreign one, a test's fake) knows nothing, which is what this default says.
    virtual OpenFailure LastOpenFailure(std::int16_t /*port*/) { return {}; }

    // Which device each of COM1 to COM7 opens now and which ports the system has, as lines for
    // a person (UTF-8, joined by "\n"). Not one of the six either: empty from a library that
    // cannot tell.
    virtual std::string PortOverview() { return {}; }
};

}  // namespace korvel::core

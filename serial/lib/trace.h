#pragma once

#include <string>
#include <string_view>

namespace korvel::serial {

// The library's trace of one port: what happened to the device, one line per event on the
// standard error stream, so that a user's report can carry what the library saw. Off unless the
// environment variable RS232_TRACE is set to anything but "" or "0" when the port is opened.
// Lines go out as WriteLine writes them.
// Lines read "librs232: COM1: /dev/ttyUSB0: device gone".
class Trace {
public:
    static constexpr const char* kVariable = "RS232_TRACE";

    Trace() = default;
    Trace(bool on, int port) : on_(on), port_(port) {}
    // On or off as the environment says now.
    static Trace FromEnvironment(int port);

    bool On() const { return on_; }
    // Writes one line, when on.
    void Line(std::string_view text) const;

private:
    bool on_ = false;
    int port_ = 0;
};

// Writes "librs232: COM<port>: <text>" as one line on the standard error stream, trace or not,
// with the control characters of `text` escaped, through StandardErrorStream(): never waiting.
void WriteLine(int port, std::string_view text);

}  // namespace korvel::serial

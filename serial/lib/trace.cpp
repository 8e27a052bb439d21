#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvel::serial {

Trace Trace::FromEnvironment(int port) {
    const char* value = std::getenv(kVariable);
    return Trace(value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0, port);
}

void Trace::Line(std::string_view text) const {
    if (on_) {
        WriteLine(port_, text);
    }
}

void WriteLine(int port, std::string_view text) {
    // One call per line: the stream's lock keeps lines of the port threads and the caller whole.
    const std::string line =
        "librs232: COM" + std::to_string(port) + ": " + std::string(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace korvel::serial

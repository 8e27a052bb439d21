#include "trace.h"

#include "error_stream.h"
#include "visible_text.h"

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
    // Paths and names come from outside the library: no control character reaches the terminal.
    // A line the stream cannot take now is dropped; the caller never waits for it.
    StandardErrorStream().Write("librs232: COM" + std::to_string(port) + ": " +
                                platform::VisibleText(text) + "\n");
}

}  // namespace korvel::serial

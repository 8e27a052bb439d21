#include "echo_value_mode.h"

#include <poll.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace korvel::device {
namespace {

void Report(unsigned char byte, std::ostream& log) {
    log << "received " << static_cast<int>(byte);
    if (byte >= 0x20 && byte < 0x7F) {
        log << " '" << static_cast<char>(byte) << "'";
    }
    log << '\n';
}

}  // namespace

Traffic RunEchoValue(PseudoTerminal& port, std::ostream& log) {
    Traffic traffic;
    char buffer[4096];
    std::string answer;
    for (;;) {
        const auto wait = port.WaitFor(POLLIN, 200);
        if (wait == PseudoTerminal::Wait::kStopped) {
            break;
        }
        if (wait != PseudoTerminal::Wait::kReady) {
            continue;
        }
        const ssize_t n = port.Read(buffer);
        if (n <= 0) {
            continue;  // EAGAIN, or EIO: the terminal has gone; WaitFor waits for the next one
        }
        traffic.received += static_cast<std::uint64_t>(n);
        answer.clear();
        for (ssize_t i = 0; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(buffer[i]);
            Report(byte, log);
            answer += std::to_string(byte);
            answer += "\r\n";
        }
        log.flush();
        // A terminal that closed the port meanwhile gets no answer: it would wait in the kernel
        // for the next one.
        port.WriteAll(answer, traffic.sent);
    }
    return traffic;
}

}  // namespace korvel::device

#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "byte_source.h"
#include "pseudo_terminal.h"
#include "traffic.h"

namespace korvel::device {

struct StreamSettings {
    std::optional<std::uint64_t> rate;   // bytes per second; none: as fast as the terminal reads
    std::optional<std::uint64_t> limit;  // stop after this many bytes
};

struct StreamResult {
    Traffic traffic;
    std::string error;  // empty unless the source failed
};

// The stream modes: sends the source's bytes while a terminal holds the port, pausing while none
// does. Without a rate it writes as fast as the terminal drains the port. Bytes the terminal sends
// are read and counted, so its writes never block. When the source or the limit is used up it
// says so on `log` and waits for a stop request, keeping the port open for the terminal to read.
StreamResult RunStream(PseudoTerminal& port, ByteSource& source, const StreamSettings& settings,
                       std::ostream& log);

}  // namespace korvel::device

#pragma once

#include <cstdint>

namespace korvel::device {

// Bytes that went to and came from the terminal in one run, reported on exit.
struct Traffic {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

}  // namespace korvel::device

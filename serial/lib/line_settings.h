#pragma once

#include <cstdint>
#include <optional>

namespace korvel::serial {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };

// The settings of an open port, as values rather than OPENCOM's codes.
struct LineSettings {
    std::int32_t baud = 0;
    Parity parity = Parity::kNone;
    int dataBits = 8;
    StopBits stopBits = StopBits::kOne;
    // OPENCOM's buffer size, a hint for the system's own queues where it has them (Windows);
    // never a limit on what the port holds.
    int bufferSize = 0;

    bool operator==(const LineSettings&) const = default;
};

// Reads OPENCOM's codes: parity 0 none, 1 odd, 2 even, 3 mark, 4 space; data bits 5 to 8; stop
// bits 0 one, 1 one and a half, 2 two. Empty for any other code or a baud rate that is not
// positive; whether the system has that rate is for the device to say when it is opened.
std::optional<LineSettings> ReadLineSettings(std::int32_t baud, std::int16_t parity,
                                             std::int16_t dataBits, std::int16_t stopBits);

}  // namespace korvel::serial

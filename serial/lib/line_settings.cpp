/*
 * Checks OPENCOM's numeric codes against their ranges and turns them into settings; the casts rely
 * on each enum's order matching its codes, and bufferSize stays 0.
 */
#include "line_settings.h"

namespace korvel::serial {

std::optional<LineSettings> ReadLineSettings(std::int32_t baud, std::int16_t parity,
                                             std::int16_t dataBits, std::int16_t stopBits) {
    if (baud <= 0 || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || stopBits < 0 ||
        stopBits > 2) {
        return std::nullopt;
    }
    LineSettings settings;
    settings.baud = baud;
    settings.parity = static_cast<Parity>(parity);
    settings.dataBits = dataBits;
    settings.stopBits = static_cast<StopBits>(stopBits);
    return settings;
}

}  // namespace korvel::serial

#include "port_connection.h"

#include <cmath>
#include <limits>

#include "leading_number.h"

namespace korvel::core {
namespace {

// The floor of the text's number when it is finite and fits Int; empty otherwise, so that an
// out-of-range setting fails the open instead of reaching the library wrapped or truncated.
template <typename Int>
std::optional<Int> ReadFloor(std::string_view text) {
    const double value = std::floor(LeadingNumber(text));
    if (!std::isfinite(value) || value < static_cast<double>(std::numeric_limits<Int>::min()) ||
        value > static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::nullopt;
    }
    return static_cast<Int>(value);
}

// The value the library is always given as OPENCOM's sixth argument.
constexpr std::int16_t kOpenMode = 100;

}  // namespace

std::optional<std::int16_t> ReadPortNumber(std::string_view text) {
    const auto port = ReadFloor<std::int32_t>(text);
    if (!port) {
        return std::nullopt;
    }
    // AND 7 on the two's-complement value: -1 gives 7, 9 gives 1.
    return static_cast<std::int16_t>(*port & 7);
}

std::optional<PortSettings> ReadPortSettings(const SettingTexts& texts) {
    const auto port = ReadPortNumber(texts[0]);
    const auto baud = ReadFloor<std::int32_t>(texts[1]);
    const auto parity = ReadFloor<std::int16_t>(texts[2]);
    const auto dataBits = ReadFloor<std::int16_t>(texts[3]);
    const auto stopBits = ReadFloor<std::int16_t>(texts[4]);
    const auto bufferSize = ReadFloor<std::int16_t>(texts[5]);
    if (!port || !baud || !parity || !dataBits || !stopBits || !bufferSize) {
        return std::nullopt;
    }
    return PortSettings{*port, *baud, *parity, *dataBits, *stopBits, *bufferSize};
}

std::string_view PortConnection::OpenPort(const SettingTexts& texts) {
    // ComPort takes the new number before the open is tried.
    comPort_ = ReadPortNumber(texts[0]).value_or(0);
    const auto settings = ReadPortSettings(texts);
    std::int16_t result = 0;
    if (settings && comPort_ != 0) {
        result = library_.OPENCOM(comPort_, settings->baud, settings->parity, settings->dataBits,
                                  settings->stopBits, kOpenMode, settings->bufferSize);
    }
    if (result == 0) {
        comPort_ = 0;
        return kStatusFailed;
    }
    return kStatusOpen;
}

void PortConnection::ClosePort() {
    library_.DTR(comPort_, 0);
    library_.RTS(comPort_, 0);
    library_.CLOSECOM(comPort_);
}

}  // namespace korvel::core

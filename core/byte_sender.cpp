#include "byte_sender.h"

#include <algorithm>
#include <cmath>

#include "leading_number.h"

namespace korvel::core {
namespace {

// Round to the nearest integer, a tie going to the even neighbour, independent of the floating-
// point rounding mode. value - floor(value) is exact for every finite double.
double RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (fraction < 0.5) {
        return below;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

}  // namespace

std::optional<std::uint8_t> ByteToSend(std::string_view text) {
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    const std::string_view tail = text.substr(text.size() - std::min(text.size(), kSendTailLength));
    const double value = LeadingNumber(tail);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = RoundHalfToEven(value);
    if (rounded < -2147483648.0 || rounded > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(rounded) & 255);
}

void SendTypedByte(SerialLibrary& library, std::int16_t comPort, std::string_view text) {
    if (const auto byte = ByteToSend(text)) {
        library.SENDBYTE(comPort, *byte);
    }
}

}  // namespace korvel::core

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "serial_library.h"

namespace korvel::core {

// How many characters at the end of the send pane's text the rule reads: a line is finished by
// Enter, CR LF, so at most its last three characters before it count. A window need hand over
// no more than this.
inline constexpr std::size_t kSendTailLength = 5;

// The send pane's rule: when the text ends with a line feed, the number read from its last five
// characters, rounded half to even and reduced to its low 8 bits. Empty when the text does not
// end with LF, or when the rounded value is not finite or does not fit 32 bits.
// The text uses CR LF line breaks, one byte per character; any tail of at least five characters
// gives the same result as the whole text.
std::optional<std::uint8_t> ByteToSend(std::string_view text);

// Calls SENDBYTE with ComPort (0 included) when ByteToSend gives a byte.
void SendTypedByte(SerialLibrary& library, std::int16_t comPort, std::string_view text);

}  // namespace korvel::core

#pragma once

#include <cstdint>

namespace korvel::core {

// Windows-1250, the window's 8-bit code page. Bytes 0x00-0x7F are ASCII; the five bytes without
// a character (0x81, 0x83, 0x88, 0x90, 0x98) map to the control code of the same number.
char32_t DecodeCp1250(std::uint8_t byte);

// The byte for a character, or '?' when the code page has none. The five control codes above
// encode back to their bytes, so every byte survives a decode and encode.
std::uint8_t EncodeCp1250(char32_t character);

}  // namespace korvel::core

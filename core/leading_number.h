#pragma once

#include <string_view>

namespace korvel::core {

// The lenient reading of the number at the start of a text, used for every number the user
// enters: blanks, tabs, line feeds and carriage returns anywhere in the text are ignored; "&H" and
// "&O" introduce hexadecimal and octal digits; otherwise a decimal number with optional sign,
// fraction and exponent (E or D). Whatever follows the number is ignored; no number reads as 0.
// A decimal beyond the range of a double reads as +/-infinity.
// The text is in the window's 8-bit code page (one byte per character).
double LeadingNumber(std::string_view text);

}  // namespace korvel::core

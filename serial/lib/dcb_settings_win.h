#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "line_settings.h"

namespace korvel::serial {

// Turns `dcb` into a raw, 8-bit-clean line with `settings`: binary mode, no flow control of any
// kind, no character replacement, DTR and RTS switched on, and line errors that do not stop
// reading. Mark and space parity use MARKPARITY and SPACEPARITY. Stop bits follow what a UART
// does with the word size, as on Linux: one and a half stop bits exist only with 5-bit words
// (ONE5STOPBITS) and mean two otherwise; two stop bits with 5-bit words are one and a half.
void ApplyLineSettings(const LineSettings& settings, DCB& dcb);

}  // namespace korvel::serial

#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "line_settings.h"

namespace korvel::serial {

// The system's speed constant for a baud rate: the standard rates from 300 up to the highest
// this system defines. Empty for any other rate.
std::optional<speed_t> SpeedConstant(std::int32_t baud);

// Turns `tio` into a raw, 8-bit-clean line with `settings`: no echo, no line editing, no
// character translation, no flow control, receiver on, modem status lines ignored (CLOCAL).
// Mark and space parity use CMSPAR. One and a half stop bits set CSTOPB: the UART sends 1.5 stop
// bits with 5-bit words and 2 otherwise. False, with `tio` unchanged, when the rate has no
// constant.
bool ApplyLineSettings(const LineSettings& settings, termios& tio);

// What a driver did not take of the settings `wanted`, as the settings it `held` afterwards show:
// a driver may quietly keep another word size or speed and still report success (an FTDI adapter
// has 7 and 8 data bits only, and up to 3 Mbaud). The setting named as the open's reason ("the
// device does not take this number of data bits"), or empty when it took them all.
std::string_view RefusedSetting(const termios& wanted, const termios& held);

}  // namespace korvel::serial

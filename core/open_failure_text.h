#pragma once

#include <string>

#include "port_connection.h"
#include "serial_library.h"

namespace korvel::core {

// Why an open failed, in Czech, for the status label's tooltip: "Zařízení neexistuje",
// "Přístup odepřen: uživatel není ve skupině dialout", "Port používá jiný program (python3)" and
// so on. Empty when the reason is not known. UTF-8.
std::string OpenFailureText(const OpenFailure& failure);

// The same for the open that `texts` asked for just now: the library's reason for that port, or
// empty when the open never reached the library (port 0, a setting out of range). When the
// device is missing, the library's port overview follows on the next lines.
std::string OpenFailureText(SerialLibrary& library, const SettingTexts& texts);

}  // namespace korvel::core

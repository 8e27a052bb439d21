#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::serial {

// The Windows COM port that a setting such as RS232_COM1 names: "COM12", "\\.\COM12" or "12"
// all name COM12; letters in either case, blanks around the value ignored. Nothing else names a
// port: no other device, no file, no number outside 1 to 256, the numbers the system gives its
// ports.
std::optional<int> ComNumber(std::string_view setting);

// The path that opens COM`number`: "\\.\COM12". The device namespace prefix makes every number
// work, COM10 and above included.
std::string ComPath(int number);

}  // namespace korvel::serial

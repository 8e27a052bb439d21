#pragma once

#include <string>

namespace korvel::core {

// Converts a number text as std::strtod does in the "C" locale, whatever the process's locale:
// the window's toolkit switches the process to the user's locale, whose decimal separator may be
// a comma, but a period is the only separator here. Overflow gives +/-HUGE_VAL (infinity),
// underflow 0. Each system has its own file for this, chosen by the build.
double ToDoubleInCLocale(const std::string& number);

}  // namespace korvel::core

#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

// Texts between the program (UTF-8) and the system's wide calls, and the system's own words for an
// error code. Every Windows part of the program uses these.
namespace korvel::platform {

// A UTF-8 text as the wide text the system's calls take.
std::wstring Widen(std::string_view text);

// A wide text from the system, as UTF-8.
std::string Narrow(std::wstring_view text);

// The system's own text for error `code` (from GetLastError), in UTF-8, without the trailing line
// break and full stop; "system error N" when the system has no text for it.
std::string SystemText(DWORD code);

}  // namespace korvel::platform

#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace korvel::serial {

// A UTF-8 text (a device path) as the wide text the system's calls take.
std::wstring Widen(const std::string& text);

// The system's own text for error `code` (from GetLastError), in UTF-8, without the trailing
// line break; the number when the system has no text for it.
std::string SystemText(DWORD code);

}  // namespace korvel::serial

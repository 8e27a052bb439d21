#pragma once

#include <string>
#include <string_view>

namespace korvel::platform {

// `text` that came from outside the program (a process's name, a device's path, a system's
// message) made safe to write to a terminal, a log or a window: every control character (C0, DEL
// and C1) and every byte that is not part of valid UTF-8 becomes a visible "\xNN" escape, so
// no such text can move a terminal's cursor, set its title or clear it. The rest, backslashes
// included, stays as it is, so making a text visible twice changes nothing more.
std::string VisibleText(std::string_view text);
// The same for a text of lines: each line's control characters escaped, its line breaks ("\n")
// kept.
std::string VisibleLines(std::string_view text);

}  // namespace korvel::platform

#pragma once

#include <optional>
#include <string>

namespace korvel::serial {

// A character device's numbers.
struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;

    bool operator==(const DeviceNumber&) const = default;
};

// The slave of a pseudo-terminal pair: the Unix 98 kind (/dev/pts/N) or the old BSD kind.
bool IsPseudoTerminal(DeviceNumber device);

// A virtual console (/dev/tty0 to /dev/tty63), the system console (/dev/console) or /dev/tty,
// which is whatever terminal the program runs in. None of them is ever a serial line to a board,
// and opening one raw would take the keyboard of whoever uses it.
bool IsConsole(DeviceNumber device);

// The program's own controlling terminal, from the tty_nr field of `stat` (the text of
// /proc/self/stat); empty when it has none or the text cannot be read.
std::optional<DeviceNumber> ControllingTerminal(const std::string& stat);

// The same for this process, from /proc/self/stat.
std::optional<DeviceNumber> OwnControllingTerminal();

}  // namespace korvel::serial

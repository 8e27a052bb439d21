#pragma once

#include <optional>
#include <string>
#include <vector>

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

// A device the kernel writes its messages to, and where a login may run: with console=ttyS0 on
// the kernel's command line (servers, single-board computers) an on-board UART is the system's
// console. From the lines of `consoles` (normally /proc/consoles), which read
// "ttyS0                -W- (EC  p a)    4:64": the name, then the device's numbers last.
struct KernelConsole {
    std::string name;
    DeviceNumber number;
};
std::vector<KernelConsole> KernelConsoles(const std::string& consoles = "/proc/consoles");
bool IsKernelConsole(DeviceNumber device, const std::string& consoles = "/proc/consoles");

// The program's own controlling terminal, from the tty_nr field of `stat` (the text of
// /proc/self/stat); empty when it has none or the text cannot be read.
std::optional<DeviceNumber> ControllingTerminal(const std::string& stat);

// The same for this process, from /proc/self/stat.
std::optional<DeviceNumber> OwnControllingTerminal();

}  // namespace korvel::serial

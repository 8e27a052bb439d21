#pragma once

#include <string>

namespace korvel::serial {

// What a device is beyond its name, taken when a port is first opened, so that a reopen after the
// device went away opens only that device again, not another one that got its name meanwhile.
//
// Linux: for a USB adapter, what the system says about it under /sys: its vendor, product and
// serial number, or where it is plugged in when it has no serial number, or one that another
// adapter present at the same time shares. For other hardware, its place in the system's device
// tree. A device the system knows only by its number has no identity (the number is handed out
// again to whatever comes next), and neither has a pseudo-terminal (once freed, its name goes to
// the next terminal opened, a shell's new tab): neither is ever opened again.
//
// Windows: the COM number, which the system keeps for one device.
struct DeviceIdentity {
    bool pseudoTerminal = false;
    // How the system tells the device apart; empty when it cannot.
    std::string key;

    bool operator==(const DeviceIdentity&) const = default;
};

// Whether `found` may be opened again as the device first opened as `first`.
inline bool SameDevice(const DeviceIdentity& first, const DeviceIdentity& found) {
    return !first.pseudoTerminal && !found.pseudoTerminal && !first.key.empty() &&
           first.key == found.key;
}

}  // namespace korvel::serial

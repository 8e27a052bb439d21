#pragma once

#include <string>
#include <vector>

#include "port_overview.h"

namespace korvel::serial {

// The facts of the port overview, gathered afresh at each call; no port is opened for them.

// Where the system tells about its serial ports. Linux: the folders normally /dev, /sys and
// /proc. Windows: unused; the system is asked.
struct SystemFolders {
    std::string dev = "/dev";
    std::string sys = "/sys";
    std::string proc = "/proc";
};

// The serial ports the system has now, in the order the port rule counts them (port_map.h).
// Linux: each device's USB product and serial number from sysfs, or its /dev/serial/by-id name,
// and the program that holds it. Windows: the Ports class's friendly names, and the plain COM
// names of the registry for ports the device manager does not describe.
std::vector<PresentPort> PresentPorts(const SystemFolders& folders = {});

// What COM1 to COM7 open now, by the port rule (port_map.h) over `present`.
std::vector<PortChoice> PortChoices(const std::vector<PresentPort>& present);

}  // namespace korvel::serial

#pragma once

#include <string>

#include "device_identity.h"
#include "device_kind_posix.h"

namespace korvel::serial {

// What the system says under `sysfs` (normally /sys) about the character device `device`: for a
// USB adapter "usb VID:PID serial S interface I" or, without a serial number of its own (none, or
// one that another adapter present now has too), "usb VID:PID at PORT-PATH interface I"; for other
// hardware its place in the device tree ("device /devices/..."). No key when the system has
// nothing more to say than the device's number, nor for a pseudo-terminal.
DeviceIdentity IdentifyCharDevice(DeviceNumber device, const std::string& sysfs);

}  // namespace korvel::serial

#pragma once

#include <string>
#include <vector>

namespace korvel::serial {

// Which device stands for a port number. Each system has its own file for this.
//
// Windows: COMn is the system's COM port n (\\.\COMn), unless the environment variable
// RS232_COM<n> names another COM port (RS232_COM1=COM12, \\.\COM12 or 12); a value that names no
// COM port leaves COMn without a device.
//
// Linux: the environment variable RS232_COM<n> (for example RS232_COM1=/dev/ttyUSB0) names the
// device of COMn outright. Otherwise COMn is the n-th serial device found: USB serial adapters
// first (ttyUSB0, ttyUSB1, ..., then ttyACM0, ...), then on-board UARTs (ttyS0, ...) that really
// have a UART behind them. A device the kernel uses as its console (listed in /proc/consoles,
// as ttyS0 is with console=ttyS0) is left out, and refused when RS232_COM<n> names it. The list is
// read again at every open, so an adapter plugged in later counts.

// The device path of COM`port`, or empty when there is none.
std::string DevicePathFor(int port);

// Linux: the serial devices in the folder `devices` (normally /dev), in the order above, without
// the consoles that `consoles` (normally /proc/consoles) lists.
std::vector<std::string> SerialDevices(const std::string& devices,
                                       const std::string& consoles = "/proc/consoles");

}  // namespace korvel::serial

#include <string>

#include "port_map.h"

namespace korvel::serial {

// COMn is the system's own COM port n. The device namespace prefix lets the name work for every
// number, COM10 and above included.
std::string DevicePathFor(int port) {
    if (port < 1) {
        return {};
    }
    return "\\\\.\\COM" + std::to_string(port);
}

}  // namespace korvel::serial

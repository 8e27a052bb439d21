#include <cstdlib>
#include <string>

#include "com_name.h"
#include "port_map.h"

namespace korvel::serial {

// COMn is the system's own COM port n, unless RS232_COMn names another: a user without
// administrator rights cannot renumber an adapter that Windows gave COM12, but may set that.
std::string DevicePathFor(int port) {
    if (port < 1) {
        return {};
    }
    const std::string variable = "RS232_COM" + std::to_string(port);
    if (const char* setting = std::getenv(variable.c_str());
        setting != nullptr && *setting != '\0') {
        const auto number = ComNumber(setting);
        return number ? ComPath(*number) : std::string();
    }
    return ComPath(port);
}

}  // namespace korvel::serial

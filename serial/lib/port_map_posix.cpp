#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "device_kind_posix.h"
#include "port_map.h"
#include "unique_fd_posix.h"

namespace korvel::serial {

namespace {

// Device name prefixes, in the order their devices are counted.
constexpr const char* kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

// The number after `prefix` in `name`, when the rest of the name is all digits.
std::optional<unsigned long> NameNumber(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() - prefix.size() > 9) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoul(digits);
}

// Every ttyS device node exists whether or not a UART is behind it; the kernel reports the UART
// type as unknown for the empty ones. Its sysfs entry is read first, because opening a real port
// just to ask would raise its DTR and RTS lines.
bool HasUart(const std::string& name, const std::string& path) {
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int value = PORT_UNKNOWN;
    if (type >> value) {
        return value != PORT_UNKNOWN;
    }
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    serial_struct info{};
    return fd && ioctl(fd.Get(), TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
}

std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

}  // namespace

std::vector<std::string> SerialDevices(const std::string& devices, const std::string& consoles) {
    std::vector<std::string> names = EntryNames(devices);
    // The system's console is never a board's port: it is left out of the numbering.
    for (const KernelConsole& console : KernelConsoles(consoles)) {
        std::erase(names, console.name);
    }
    std::vector<std::string> found;
    for (const std::string prefix : kFamilies) {
        std::vector<std::pair<unsigned long, std::string>> family;
        for (const auto& name : names) {
            if (const auto number = NameNumber(name, prefix)) {
                family.emplace_back(*number, name);
            }
        }
        std::sort(family.begin(), family.end());
        for (const auto& [number, name] : family) {
            const std::string path = devices + "/" + name;
            if (prefix != "ttyS" || HasUart(name, path)) {
                found.push_back(path);
            }
        }
    }
    return found;
}

std::string DevicePathFor(int port) {
    if (port < 1) {
        return {};
    }
    const std::string variable = "RS232_COM" + std::to_string(port);
    if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') {
        return path;
    }
    const auto devices = SerialDevices("/dev");
    return static_cast<std::size_t>(port) <= devices.size() ? devices[port - 1] : std::string();
}

}  // namespace korvel::serial

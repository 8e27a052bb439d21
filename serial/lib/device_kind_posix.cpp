#include <fstream>
#include <sstream>

#include "device_kind_posix.h"

namespace korvel::serial {

namespace {

constexpr unsigned kBsdPtySlaveMajor = 3;
constexpr unsigned kFirstPtySlaveMajor = 136;  // Unix 98 slaves: 8 majors from here
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr unsigned kTtyMajor = 4;  // minors below 64 are virtual consoles, from 64 on ttyS
constexpr unsigned kFirstSerialMinor = 64;
constexpr unsigned kTtyAuxMajor = 5;  // 0: /dev/tty, 1: /dev/console, 2: /dev/ptmx

}  // namespace

bool IsPseudoTerminal(DeviceNumber device) {
    return device.major == kBsdPtySlaveMajor ||
           (device.major >= kFirstPtySlaveMajor && device.major <= kLastPtySlaveMajor);
}

bool IsConsole(DeviceNumber device) {
    return (device.major == kTtyMajor && device.minor < kFirstSerialMinor) ||
           (device.major == kTtyAuxMajor && device.minor <= 1);
}

std::vector<KernelConsole> KernelConsoles(const std::string& consoles) {
    std::vector<KernelConsole> found;
    std::ifstream file(consoles);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string name;
        std::string field;
        std::string last;
        if (!(fields >> name)) {
            continue;
        }
        while (fields >> field) {
            last = field;
        }
        unsigned major = 0;
        unsigned minor = 0;
        char colon = 0;
        std::istringstream number(last);
        if (number >> major >> colon >> minor && colon == ':') {
            found.push_back({name, {major, minor}});
        }
    }
    return found;
}

bool IsKernelConsole(DeviceNumber device, const std::string& consoles) {
    for (const KernelConsole& console : KernelConsoles(consoles)) {
        if (console.number == device) {
            return true;
        }
    }
    return false;
}

std::optional<DeviceNumber> ControllingTerminal(const std::string& stat) {
    // "pid (comm) state ppid pgrp session tty_nr ...": the name may hold blanks and brackets, so
    // the fields are counted from the last closing bracket.
    const auto end = stat.rfind(')');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(end + 1));
    std::string state;
    long parent = 0;
    long group = 0;
    long session = 0;
    long long tty = 0;
    if (!(fields >> state >> parent >> group >> session >> tty) || tty <= 0) {
        return std::nullopt;
    }
    // The kernel's encoding: minor bits 0-7, major bits 8-19, the minor's higher bits 20-31.
    const auto value = static_cast<unsigned long long>(tty);
    return DeviceNumber{static_cast<unsigned>((value >> 8) & 0xfff),
                        static_cast<unsigned>((value & 0xff) | ((value >> 12) & 0xfff00))};
}

std::optional<DeviceNumber> OwnControllingTerminal() {
    std::ifstream file("/proc/self/stat");
    std::string text;
    std::getline(file, text);
    return ControllingTerminal(text);
}

}  // namespace korvel::serial

#include "device_identity_posix.h"

#include <filesystem>
#include <fstream>

namespace korvel::serial {

namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, or empty.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

// Whether another USB device present now has the same vendor, product and serial number as the
// one at `device`: boards whose chips all carry the maker's "0001", say.
bool SerialShared(const fs::path& device, const fs::path& top, const std::string& vendor,
                  const std::string& product, const std::string& serial) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(top / "bus" / "usb" / "devices", error)) {
        const fs::path other = fs::canonical(entry.path(), error);
        if (!error && other != device && Attribute(other / "serial") == serial &&
            Attribute(other / "idVendor") == vendor && Attribute(other / "idProduct") == product) {
            return true;
        }
    }
    return false;
}

// A USB device's key, when `device` (a tty's place in the device tree) lies under one: the
// nearest folder up with a vendor and product id is the USB device, the one below it the
// interface ("1-1.2:1.0"), which tells apart the ports of an adapter with several.
std::string UsbKey(const fs::path& device, const fs::path& top) {
    fs::path interface;
    for (fs::path dir = device; dir != top && dir.has_relative_path() && dir != dir.parent_path();
         interface = dir, dir = dir.parent_path()) {
        const std::string vendor = Attribute(dir / "idVendor");
        const std::string product = Attribute(dir / "idProduct");
        if (vendor.empty() || product.empty()) {
            continue;
        }
        const std::string name = interface.filename().string();
        const auto colon = name.rfind(':');
        const std::string port = colon == std::string::npos ? "" : name.substr(colon + 1);
        std::string serial = Attribute(dir / "serial");
        if (!serial.empty() && SerialShared(dir, top, vendor, product, serial)) {
            serial.clear();  // it tells nothing apart: the socket does
        }
        const std::string which =
            serial.empty() ? " at " + dir.filename().string() : " serial " + serial;
        return "usb " + vendor + ":" + product + which + " interface " + port;
    }
    return {};
}

}  // namespace

DeviceIdentity IdentifyCharDevice(DeviceNumber device, const std::string& sysfs) {
    if (IsPseudoTerminal(device)) {
        return {true, {}};
    }
    const std::string numbers = std::to_string(device.major) + ":" + std::to_string(device.minor);
    std::error_code error;
    const fs::path top = fs::canonical(sysfs, error);
    const fs::path place = fs::canonical(fs::path(sysfs) / "dev" / "char" / numbers, error);
    if (error) {
        // The device number alone is handed out again to whatever comes next: no identity.
        return {false, {}};
    }
    if (std::string usb = UsbKey(place, top); !usb.empty()) {
        return {false, usb};
    }
    return {false, "device " + place.lexically_relative(top).generic_string().insert(0, "/")};
}

}  // namespace korvel::serial

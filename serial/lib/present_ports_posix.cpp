#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "device_owner_posix.h"
#include "port_map.h"
#include "present_ports.h"

namespace korvel::serial {

namespace {

namespace fs = std::filesystem;

constexpr int kPortCount = 7;

std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

// "FT232R USB UART, sériové číslo A50285BI" from the USB device above the tty in the device
// tree; empty when the tty is not on USB.
std::string UsbWords(const std::string& sys, const std::string& name) {
    std::error_code error;
    const fs::path top = fs::canonical(sys, error);
    fs::path dir = fs::canonical(fs::path(sys) / "class" / "tty" / name / "device", error);
    if (error) {
        return {};
    }
    for (; dir != top && dir.has_relative_path() && dir != dir.parent_path();
         dir = dir.parent_path()) {
        const std::string vendor = Attribute(dir / "idVendor");
        if (vendor.empty()) {
            continue;
        }
        std::string product = Attribute(dir / "product");
        if (product.empty()) {
            product = "USB " + vendor + ":" + Attribute(dir / "idProduct");
        }
        const std::string serial = Attribute(dir / "serial");
        return serial.empty() ? product : product + ", sériové číslo " + serial;
    }
    return {};
}

// The name udev gave the device under /dev/serial/by-id ("usb-FTDI_FT232R_USB_UART_A50285BI-
// if00-port0"), made readable: "FTDI FT232R USB UART A50285BI".
std::string ByIdWords(const std::string& dev, const std::string& path) {
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    for (fs::directory_iterator entry(fs::path(dev) / "serial" / "by-id", error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code linkError;
        if (fs::canonical(entry->path(), linkError) != device || linkError) {
            continue;
        }
        std::string name = entry->path().filename().string();
        if (name.rfind("usb-", 0) == 0) {
            name.erase(0, 4);
        }
        if (const auto part = name.rfind("-if"); part != std::string::npos) {
            name.erase(part);
        }
        for (char& c : name) {
            c = c == '_' ? ' ' : c;
        }
        return name;
    }
    return {};
}

}  // namespace

std::vector<PresentPort> PresentPorts(const SystemFolders& folders) {
    std::vector<PresentPort> present;
    std::vector<struct stat> found;  // of the devices that stat answers for
    std::vector<std::size_t> whose;  // each one's place in `present`
    for (const std::string& path : SerialDevices(folders.dev)) {
        const std::string name = fs::path(path).filename().string();
        std::string words = UsbWords(folders.sys, name);
        if (words.empty()) {
            words = ByIdWords(folders.dev, path);
        }
        if (words.empty() && name.rfind("ttyS", 0) == 0) {
            words = "sériový port počítače";
        }
        if (struct stat device{}; stat(path.c_str(), &device) == 0) {
            found.push_back(device);
            whose.push_back(present.size());
        }
        present.push_back({path, words, {}});
    }
    // One search of /proc for all of them: it runs on the window's thread at each look.
    std::vector<std::string> holders = HolderNames(found, folders.proc);
    for (std::size_t i = 0; i < whose.size(); ++i) {
        present[whose[i]].holder = std::move(holders[i]);
    }
    return present;
}

std::vector<PortChoice> PortChoices(const std::vector<PresentPort>& present) {
    std::vector<PortChoice> choices(kPortCount);
    for (int port = 1; port <= kPortCount; ++port) {
        PortChoice& choice = choices[static_cast<std::size_t>(port - 1)];
        const std::string variable = "RS232_COM" + std::to_string(port);
        if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') {
            // A link such as /dev/serial/by-id/... stands for the device it leads to.
            std::error_code error;
            const fs::path device = fs::canonical(path, error);
            choice = {error ? std::string(path) : device.string(), true, {}, !error};
        } else if (static_cast<std::size_t>(port) <= present.size()) {
            choice.device = present[static_cast<std::size_t>(port - 1)].device;
        }
    }
    return choices;
}

}  // namespace korvel::serial

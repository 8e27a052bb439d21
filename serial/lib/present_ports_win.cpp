#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which they need.
#include <devpropdef.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "com_name.h"
#include "present_ports.h"
#include "system_text_win.h"

namespace korvel::serial {

namespace {

constexpr int kPortCount = 7;

// The device manager's Ports (COM & LPT) class.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// What the adapter itself reports of its name (DEVPKEY_Device_BusReportedDeviceDesc), written out
// here: the system's headers only declare it.
constexpr DEVPROPKEY kBusReportedName = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

std::wstring RegistryText(HKEY key, const wchar_t* value) {
    wchar_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return text;
}

std::wstring DeviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[256] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                           reinterpret_cast<BYTE*>(text),
                                           sizeof(text) - sizeof(wchar_t), nullptr)) {
        return {};
    }
    return text;
}

// What the adapter itself reports, such as a cable's own name ("PICAXE kabel").
std::wstring BusText(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t text[256] = {};
    DEVPROPTYPE type = 0;
    if (!SetupDiGetDevicePropertyW(devices, &device, &kBusReportedName, &type,
                                   reinterpret_cast<BYTE*>(text), sizeof(text) - sizeof(wchar_t),
                                   nullptr, 0) ||
        type != DEVPROP_TYPE_STRING) {
        return {};
    }
    return text;
}

// "USB Serial Port (FTDI), PICAXE kabel": the friendly name without its "(COM3)", the maker,
// and the adapter's own name where it says more.
std::string Words(HDEVINFO devices, SP_DEVINFO_DATA& device, const std::wstring& port) {
    std::wstring name = DeviceText(devices, device, SPDRP_FRIENDLYNAME);
    if (const std::wstring tail = L" (" + port + L")";
        name.size() > tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        name.resize(name.size() - tail.size());
    }
    if (name.empty()) {
        name = DeviceText(devices, device, SPDRP_DEVICEDESC);
    }
    if (const std::wstring maker = DeviceText(devices, device, SPDRP_MFG);
        !maker.empty() && name.find(maker) == std::wstring::npos) {
        name += L" (" + maker + L")";
    }
    if (const std::wstring own = BusText(devices, device);
        !own.empty() && name.find(own) == std::wstring::npos) {
        name += L", " + own;
    }
    return platform::Narrow(name);
}

// The Ports class's devices that are present, by COM number, with their words.
void AddDescribed(std::map<int, std::string>& ports) {
    HDEVINFO devices = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        const std::wstring port = RegistryText(key, L"PortName");
        RegCloseKey(key);
        if (const auto number = ComNumber(platform::Narrow(port))) {
            ports[*number] = Words(devices, device, port);  // a printer port (LPT1) is no COM name
        }
    }
    SetupDiDestroyDeviceInfoList(devices);
}

// The COM ports the system's serial drivers announce, for those the device manager does not
// describe (or, under some systems, does not list at all).
void AddAnnounced(std::map<int, std::string>& ports) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD nameLength = 255;
        wchar_t data[64] = {};
        DWORD size = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &size);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        if (const auto number = ComNumber(platform::Narrow(data))) {
            ports.try_emplace(*number);
        }
    }
    RegCloseKey(key);
}

}  // namespace

std::vector<PresentPort> PresentPorts(const SystemFolders& /*folders*/) {
    std::map<int, std::string> ports;
    AddDescribed(ports);
    AddAnnounced(ports);
    std::vector<PresentPort> present;
    for (auto& [number, words] : ports) {
        present.push_back({"COM" + std::to_string(number), std::move(words), {}});
    }
    return present;
}

std::vector<PortChoice> PortChoices(const std::vector<PresentPort>& /*present*/) {
    std::vector<PortChoice> choices(kPortCount);
    for (int port = 1; port <= kPortCount; ++port) {
        PortChoice& choice = choices[static_cast<std::size_t>(port - 1)];
        // Read wide, so that a value in any language shows as typed.
        const std::wstring variable = L"RS232_COM" + std::to_wstring(port);
        const wchar_t* wide = _wgetenv(variable.c_str());
        const std::string setting = wide != nullptr ? platform::Narrow(wide) : std::string();
        if (setting.empty()) {
            choice.device = "COM" + std::to_string(port);
        } else if (const auto number = ComNumber(setting)) {
            choice = {"COM" + std::to_string(*number), true, {}};
        } else {
            choice = {{}, true, setting};
        }
    }
    return choices;
}

}  // namespace korvel::serial

// Which device a port may open again: the identity taken from a sysfs tree made for the test,
// the devices refused outright, and the program's controlling terminal read from its stat line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_identity_posix.h"
#include "device_kind_posix.h"

namespace korvel::serial {
namespace {

namespace fs = std::filesystem;

// A small /sys: each device's place in the tree, its USB attributes, and the dev/char link.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvel-sysfs-" + std::to_string(getpid()));
        fs::create_directories(root_ / "dev" / "char");
    }
    void TearDown() override { fs::remove_all(root_); }

    // A tty at `place` (under devices/) with numbers `numbers`.
    void AddTty(const std::string& numbers, const std::string& place) {
        fs::create_directories(root_ / "devices" / place);
        fs::create_directory_symlink(fs::path("../../devices") / place,
                                     root_ / "dev" / "char" / numbers);
    }
    // A USB device's attributes in `folder` (under devices/); no serial number when empty.
    void AddUsb(const std::string& folder, const std::string& vendor, const std::string& product,
                const std::string& serial) {
        const fs::path dir = root_ / "devices" / folder;
        fs::create_directories(dir);
        const fs::path bus = root_ / "bus" / "usb" / "devices";
        fs::create_directories(bus);
        fs::create_directory_symlink(fs::path("../../../devices") / folder,
                                     bus / fs::path(folder).filename());
        std::ofstream(dir / "idVendor") << vendor << "\n";
        std::ofstream(dir / "idProduct") << product << "\n";
        if (!serial.empty()) {
            std::ofstream(dir / "serial") << serial << "\n";
        }
    }

    DeviceIdentity Identify(unsigned major, unsigned minor) const {
        return IdentifyCharDevice({major, minor}, root_.string());
    }

    fs::path root_;
};

TEST_F(FakeSysfs, EachKindOfDeviceHasItsKey) {
    const std::string bus = "pci0000:00/0000:00:14.0/usb1/";
    AddUsb(bus + "1-1/1-1.2", "0403", "6001", "A50285BI");
    AddTty("188:0", bus + "1-1/1-1.2/1-1.2:1.0/ttyUSB0/tty/ttyUSB0");
    AddUsb(bus + "1-2", "1a86", "7523", "");
    AddTty("188:1", bus + "1-2/1-2:1.0/ttyUSB1/tty/ttyUSB1");
    AddUsb(bus + "1-3", "2341", "0043", "7573");
    AddTty("166:0", bus + "1-3/1-3:1.0/tty/ttyACM0");
    AddTty("4:64", "platform/serial8250/serial8250:0/serial8250:0.0/tty/ttyS0");

    struct Case {
        unsigned major, minor;
        DeviceIdentity expected;
    };
    const std::vector<Case> cases = {
        {188, 0, {false, "usb 0403:6001 serial A50285BI interface 1.0"}},
        {188, 1, {false, "usb 1a86:7523 at 1-2 interface 1.0"}},
        {166, 0, {false, "usb 2341:0043 serial 7573 interface 1.0"}},
        {4,
         64,
         {false, "device /devices/platform/serial8250/serial8250:0/serial8250:0.0/tty/ttyS0"}},
        {200, 7, {false, ""}},  // nothing under /sys but its number: no identity
        {136, 5, {true, ""}},   // /dev/pts/5
        {3, 1, {true, ""}},     // a BSD pseudo-terminal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Identify(c.major, c.minor), c.expected) << c.major << ":" << c.minor;
    }
}

// An adapter with a serial number is the same in any socket; one without is the same only in
// the socket it was in, since another of its kind could be plugged in elsewhere.
TEST_F(FakeSysfs, AReturningAdapterIsTheSameOnlyByWhatTellsItApart) {
    const std::string bus = "pci0000:00/usb1/";
    AddUsb(bus + "1-1", "0403", "6001", "A50285BI");
    AddTty("188:0", bus + "1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0");
    AddUsb(bus + "1-2", "1a86", "7523", "");
    AddTty("188:1", bus + "1-2/1-2:1.0/ttyUSB1/tty/ttyUSB1");
    const DeviceIdentity ftdi = Identify(188, 0);
    const DeviceIdentity ch340 = Identify(188, 1);

    fs::remove_all(root_);
    SetUp();
    AddUsb(bus + "1-3", "0403", "6001", "A50285BI");  // the same FTDI adapter, another socket
    AddTty("188:1", bus + "1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1");
    AddUsb(bus + "1-4", "1a86", "7523", "");  // a CH340 in another socket
    AddTty("188:0", bus + "1-4/1-4:1.0/ttyUSB0/tty/ttyUSB0");
    EXPECT_TRUE(SameDevice(ftdi, Identify(188, 1)));
    EXPECT_FALSE(SameDevice(ftdi, Identify(188, 0))) << "the old number, another device";
    EXPECT_FALSE(SameDevice(ch340, Identify(188, 0)));
    EXPECT_FALSE(SameDevice(ch340, Identify(188, 1)));
}

// Two boards whose chips carry the same factory serial number: while both are plugged in, each
// is told apart by its socket, so neither is taken for the other.
TEST_F(FakeSysfs, ASerialNumberTwoAdaptersShareCountsAsNone) {
    const std::string bus = "pci0000:00/usb1/";
    AddUsb(bus + "1-1", "10c4", "ea60", "0001");
    AddTty("188:0", bus + "1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0");
    AddUsb(bus + "1-2", "10c4", "ea60", "0001");
    AddTty("188:1", bus + "1-2/1-2:1.0/ttyUSB1/tty/ttyUSB1");
    AddUsb(bus + "1-3", "10c4", "ea60", "0002");
    AddTty("188:2", bus + "1-3/1-3:1.0/ttyUSB2/tty/ttyUSB2");
    const DeviceIdentity first = Identify(188, 0);
    EXPECT_EQ(first.key, "usb 10c4:ea60 at 1-1 interface 1.0");
    EXPECT_EQ(Identify(188, 1).key, "usb 10c4:ea60 at 1-2 interface 1.0");
    EXPECT_EQ(Identify(188, 2).key, "usb 10c4:ea60 serial 0002 interface 1.0");
    EXPECT_FALSE(SameDevice(first, Identify(188, 1)));
}

TEST(DeviceIdentity, APseudoTerminalOrAnUnknownDeviceIsNeverTheSameAgain) {
    const DeviceIdentity pty{true, ""};
    EXPECT_FALSE(SameDevice(pty, pty));
    EXPECT_FALSE(SameDevice({false, ""}, {false, ""}));
    EXPECT_TRUE(SameDevice({false, "usb 0403:6001 at 1-1 interface 1.0"},
                           {false, "usb 0403:6001 at 1-1 interface 1.0"}));
}

TEST(DeviceKind, ConsolesAndPseudoTerminalsByTheirNumbers) {
    struct Case {
        DeviceNumber device;
        bool console, pseudo;
    };
    const std::vector<Case> cases = {
        {{4, 0}, true, false},       // /dev/tty0
        {{4, 63}, true, false},      // /dev/tty63
        {{4, 64}, false, false},     // /dev/ttyS0
        {{5, 0}, true, false},       // /dev/tty
        {{5, 1}, true, false},       // /dev/console
        {{5, 2}, false, false},      // /dev/ptmx
        {{188, 0}, false, false},    // /dev/ttyUSB0
        {{136, 0}, false, true},     // /dev/pts/0
        {{143, 1048}, false, true},  // a high /dev/pts number
        {{3, 0}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsConsole(c.device), c.console) << c.device.major << ":" << c.device.minor;
        EXPECT_EQ(IsPseudoTerminal(c.device), c.pseudo) << c.device.major << ":" << c.device.minor;
    }
}

TEST(DeviceKind, ControllingTerminalFromTheStatLine) {
    // pts/300: minor 0x12c, its high bits above bit 19 of the field.
    const long long pts300 = (0x100LL << 12) | (136 << 8) | 0x2c;
    struct Case {
        std::string stat;
        std::optional<DeviceNumber> expected;
    };
    const std::vector<Case> cases = {
        {"1234 (korvel) S 1 1234 1234 34816 1234 4194304", DeviceNumber{136, 0}},
        {"1234 (a) b) (c) S 1 1 1 1025 1 0", DeviceNumber{4, 1}},
        {"1234 (korvel) S 1 1 1 " + std::to_string(pts300) + " 1 0", DeviceNumber{136, 300}},
        {"1234 (korvel) S 1 1 1 0 -1 0", std::nullopt},  // no controlling terminal
        {"garbage", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControllingTerminal(c.stat), c.expected) << c.stat;
    }
}

}  // namespace
}  // namespace korvel::serial

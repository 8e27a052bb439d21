// The port map, the line settings and the modem lines on the guest kernel's ftdi_sio, read back
// from the driver through the library's own descriptor, and from the adapter (QEMU's trace).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "guest_support.h"
#include "open_failure_text.h"
#include "rs232.h"

namespace korvel::usb {
namespace {

namespace fs = std::filesystem;

std::string SysAttribute(const std::string& path) {
    std::ifstream file(path);
    std::string value;
    std::getline(file, value);
    return value;
}

// The name udev's rules give the adapter under /dev/serial/by-id: "usb-", the manufacturer, the
// product and the serial number with blanks as underscores, then the interface and the port.
std::string ByIdName() {
    const fs::path usb = fs::canonical("/sys/class/tty/ttyUSB0/device").parent_path().parent_path();
    std::string name = "usb-" + SysAttribute(usb / "manufacturer") + "_" +
                       SysAttribute(usb / "product") + "_" + SysAttribute(usb / "serial") +
                       "-if00-port0";
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The guest has no udev: the link that its rules would make is made here.
std::string MakeByIdLink() {
    fs::create_directories("/dev/serial/by-id");
    const fs::path link = fs::path("/dev/serial/by-id") / ByIdName();
    fs::remove(link);
    fs::create_symlink("../../ttyUSB0", link);
    return link.string();
}

TEST_F(AdapterTest, Com1IsTheUsbAdapterAheadOfTheUartsAndItsOtherNamesReachIt) {
    // Two UARTs are there (the console and the host's line), behind the USB adapter.
    ASSERT_NE(SysAttribute("/sys/class/tty/ttyS0/type"), "0");
    ASSERT_NE(SysAttribute("/sys/class/tty/ttyS1/type"), "0");

    ASSERT_EQ(OpenCom1(9600), 1);
    EXPECT_GE(LibraryDescriptor(), 0) << "COM1 is not " << kAdapter;
    CLOSECOM(1);
    EXPECT_EQ(LibraryDescriptor(), -1);

    for (const std::string& name : {std::string(kAdapter), MakeByIdLink()}) {
        SCOPED_TRACE(name);
        setenv("RS232_COM1", name.c_str(), 1);
        ASSERT_EQ(OpenCom1(9600), 1);
        EXPECT_GE(LibraryDescriptor(), 0);
        CLOSECOM(1);
    }
}

// The adapter's settings as a program that opens it finds them.
termios AdapterSettings() {
    termios tio{};
    const int fd = ::open(kAdapter, O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    close(fd);
    return tio;
}

struct Setting {
    std::int32_t baud;
    std::int16_t parity, dataBits, stopBits;
};

// What the driver holds after an OPENCOM, from the library's own descriptor.
termios DriverSettings() {
    termios tio{};
    const int fd = LibraryDescriptor();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    return tio;
}

void ExpectHeld(const Setting& setting, const termios& tio) {
    static const std::pair<std::int32_t, speed_t> speeds[] = {
        {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},    {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {115200, B115200}};
    const auto speed = std::find_if(std::begin(speeds), std::end(speeds),
                                    [&](const auto& row) { return row.first == setting.baud; });
    ASSERT_NE(speed, std::end(speeds));
    EXPECT_EQ(cfgetospeed(&tio), speed->second);
    EXPECT_EQ(cfgetispeed(&tio), speed->second);
    const tcflag_t parity[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                               PARENB | CMSPAR};
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), parity[setting.parity]);
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    EXPECT_EQ(tio.c_cflag & CSIZE, sizes[setting.dataBits - 5]);
    // One and a half stop bits are CSTOPB too: termios has no other way to ask for them.
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, setting.stopBits != 0);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD | CRTSCTS), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

// Every baud rate of the list, then every parity, word size and stop-bit code of the lists the
// adapter takes: reopening the open port each time, as the window does.
TEST_F(AdapterTest, EverySettingOfTheListsThatTheAdapterTakesReachesTheDriver) {
    std::vector<Setting> settings;
    for (const std::int32_t baud : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 115200}) {
        settings.push_back({baud, 0, 8, 0});
    }
    for (std::int16_t parity = 0; parity <= 4; ++parity) {
        for (const std::int16_t bits : {std::int16_t{5}, std::int16_t{7}, std::int16_t{8}}) {
            for (std::int16_t stop = 0; stop <= 2; ++stop) {
                settings.push_back({19200, parity, bits, stop});
            }
        }
    }
    for (const Setting& setting : settings) {
        SCOPED_TRACE(::testing::Message()
                     << "baud " << setting.baud << ", parity " << setting.parity << ", data bits "
                     << setting.dataBits << ", stop bits " << setting.stopBits);
        ASSERT_EQ(OpenCom1(setting.baud, setting.parity, setting.dataBits, setting.stopBits), 1);
        ExpectHeld(setting, DriverSettings());
    }
}

// ftdi_sio quietly keeps the old word size when asked for 6 data bits (5 it takes, for the
// smart-card readers built on the chip), and falls back to 9600 for a rate the chip cannot make,
// yet tcsetattr succeeds: the open fails and names the setting the device refused, and the
// device keeps its own settings.
TEST_F(AdapterTest, SettingsTheDriverRefusesFailTheOpenWithTheReason) {
    const struct {
        Setting setting;
        const char* refused;
    } cases[] = {
        {{9600, 0, 6, 0}, "data bits"},
        {{19200, 2, 6, 1}, "data bits"},
        {{4000000, 0, 8, 0}, "baud rate"},
    };
    const termios own = AdapterSettings();
    for (const auto& [setting, refused] : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "baud " << setting.baud << ", data bits " << setting.dataBits);
        EXPECT_EQ(OpenCom1(setting.baud, setting.parity, setting.dataBits, setting.stopBits), 0);
        const auto [code, detail] = Com1Failure();
        EXPECT_EQ(code, RS232_REASON_SETTINGS);
        EXPECT_NE(detail.find(refused), std::string::npos) << detail;
        EXPECT_EQ(core::OpenFailureText({core::OpenFailureReason::kSettings, detail}),
                  "Zařízení nepřijalo toto nastavení linky");
        EXPECT_EQ(LibraryDescriptor(), -1);
        const termios back = AdapterSettings();
        EXPECT_EQ(back.c_cflag, own.c_cflag);
        EXPECT_EQ(cfgetospeed(&back), cfgetospeed(&own));
    }
}

// The adapter's own settings, as another program left them, come back at CLOSECOM.
TEST_F(AdapterTest, CloseGivesTheAdapterItsOwnSettingsBack) {
    termios own{};
    {
        const int fd = ::open(kAdapter, O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(tcgetattr(fd, &own), 0);
        cfsetspeed(&own, B2400);
        own.c_cflag = (own.c_cflag & ~(CSIZE | PARODD | CSTOPB)) | CS7 | PARENB | HUPCL;
        own.c_lflag |= ICANON | ECHO;
        own.c_iflag |= ICRNL | IXON;
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &own), 0);
        close(fd);
    }
    own = AdapterSettings();
    ASSERT_EQ(OpenCom1(115200, 4, 8, 2), 1);
    const termios opened = DriverSettings();
    EXPECT_EQ(cfgetospeed(&opened), B115200);
    CLOSECOM(1);

    const termios back = AdapterSettings();
    EXPECT_EQ(cfgetospeed(&back), B2400);
    EXPECT_EQ(back.c_cflag, own.c_cflag);
    EXPECT_EQ(back.c_lflag, own.c_lflag);
    EXPECT_EQ(back.c_iflag, own.c_iflag);
    EXPECT_EQ(back.c_oflag, own.c_oflag);
}

// DTR and RTS as the driver holds them (TIOCMGET) and as the adapter last got them from it.
std::string DriverLines() {
    int bits = 0;
    if (ioctl(LibraryDescriptor(), TIOCMGET, &bits) != 0) {
        return "none";
    }
    return std::string("dtr=") + ((bits & TIOCM_DTR) != 0 ? "1" : "0") +
           " rts=" + ((bits & TIOCM_RTS) != 0 ? "1" : "0");
}

TEST_F(AdapterTest, DtrAndRtsSwitchTheLinesAndTheCloseSequenceLeavesThemOff) {
    ASSERT_EQ(OpenCom1(9600), 1);
    for (const auto& [dtr, rts] : {std::pair{1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}}) {
        const std::string lines = "dtr=" + std::to_string(dtr) + " rts=" + std::to_string(rts);
        DTR(1, static_cast<std::int16_t>(dtr));
        RTS(1, static_cast<std::int16_t>(rts));
        EXPECT_TRUE(WaitUntil([&] { return DriverLines() == lines; }))
            << "the driver holds " << DriverLines() << ", not " << lines;
        EXPECT_TRUE(WaitUntil([&] { return Ask("wire") == lines; }))
            << "the adapter got " << Ask("wire") << ", not " << lines;
    }
    // The window's close: both lines off, then CLOSECOM.
    DTR(1, 0);
    RTS(1, 0);
    CLOSECOM(1);
    EXPECT_EQ(LibraryDescriptor(), -1);
    EXPECT_TRUE(WaitUntil([] { return Ask("wire") == "dtr=0 rts=0"; })) << Ask("wire");
}

}  // namespace
}  // namespace korvel::usb

// The ports the port overview finds on Linux, from a /dev, /sys and /proc made for the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port_overview.h"
#include "present_ports.h"

namespace korvel::serial {

// Compared as a whole in the test's messages.
bool operator==(const PresentPort& a, const PresentPort& b) {
    // Every field takes part, so EXPECT_EQ on two vectors of ports fails on any difference in
    // device, description or holder; it sits in korvel::serial so that argument-dependent lookup
    // finds it for PresentPort.
    return a.device == b.device && a.description == b.description && a.holder == b.holder;
}
// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints each port
// as its three fields instead of raw bytes.
void PrintTo(const PresentPort& port, std::ostream* out) {
    *out << "{" << port.device << ", " << port.description << ", " << port.holder << "}";
}

namespace {

namespace fs = std::filesystem;

// Builds a small /dev, /sys and /proc under the temporary folder, and folders_ points PresentPorts
// at that tree instead of the running system's.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and remove_all clears what an
        // earlier run with the same id left behind.
        root_ = fs::temp_directory_path() / ("korvel-ports-" + std::to_string(getpid()));
        fs::remove_all(root_);
        // All three folders exist even when a test adds nothing, so an empty system is still a
        // readable one.
        for (const char* folder : {"dev/serial/by-id", "sys/class/tty", "proc"}) {
            fs::create_directories(root_ / folder);
        }
        // Brace initialisation fills SystemFolders in its declared member order, so the three
        // paths must stay in this order.
        folders_ = {(root_ / "dev").string(), (root_ / "sys").string(), (root_ / "proc").string()};
    }
    void TearDown() override {
        fs::remove_all(root_);
        // setenv in a test changes the whole process, so every RS232_COM number a test may set is
        // removed here, or it would reach later tests.
        for (int port = 1; port <= 7; ++port) {
            unsetenv(("RS232_COM" + std::to_string(port)).c_str());
        }
    }

    // A tty `name` in /dev and /sys; on USB when `usb` (a folder under sys/devices) is given,
    // with the attributes given that are not empty.
    void AddTty(const std::string& name, const std::string& usb = "",
                const std::string& product = "", const std::string& serial = "") {
        // A one-byte regular file is enough for the node to exist and to have an inode that
        // HoldWithFlock can stat.
        std::ofstream(root_ / "dev" / name).put('\0');
        // Without usb the tty gets no /sys entry, so any description can only come from a by-id
        // link.
        if (usb.empty()) {
            return;
        }
        const fs::path device = root_ / "sys" / "devices" / usb;
        // For usb "usb1/1-1" and name "ttyUSB0" this gives sys/devices/usb1/1-1/1-1:1.0/ttyUSB0,
        // so the attribute files lie two folders above the tty folder.
        const fs::path port = device / (device.filename().string() + ":1.0") / name;
        fs::create_directories(port);
        // With no product or serial file, the description falls back to these two values, giving
        // "USB 0403:6001" for ttyUSB1 below.
        std::ofstream(device / "idVendor") << "0403\n";
        std::ofstream(device / "idProduct") << "6001\n";
        if (!product.empty()) {
            std::ofstream(device / "product") << product << "\n";
        }
        if (!serial.empty()) {
            std::ofstream(device / "serial") << serial << "\n";
        }
        fs::create_directories(root_ / "sys" / "class" / "tty" / name);
        // The code under test reaches the attributes only by following this device link from
        // sys/class/tty and walking up from where it leads.
        fs::create_directory_symlink(port, root_ / "sys" / "class" / "tty" / name / "device");
    }
    // /proc says that program `comm` (pid 4242) holds an flock on the device `name`.
    void HoldWithFlock(const std::string& name, const std::string& comm) {
        struct stat found {};
        ASSERT_EQ(stat((root_ / "dev" / name).c_str(), &found), 0);
        char line[128];
        // The lock names its file by device and inode, not by path: major 8, minor 1 and inode
        // 1234 give "08:01:1234", so the holder is matched through the same stat the code under
        // test makes.
        std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE 4242 %02x:%02x:%lu 0 EOF\n",
                      major(found.st_dev), minor(found.st_dev),
                      static_cast<unsigned long>(found.st_ino));
        // Each call rewrites the whole locks file, so only one device per test can be shown as
        // held.
        std::ofstream(root_ / "proc" / "locks") << line;
        fs::create_directories(root_ / "proc" / "4242");
        std::ofstream(root_ / "proc" / "4242" / "comm") << comm << "\n";
    }
    std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

    fs::path root_;
    SystemFolders folders_;
};

TEST_F(FakeSystem, NoAdapterNoPort) {
    EXPECT_TRUE(PresentPorts(folders_).empty());
    const std::vector<PortChoice> choices = PortChoices(PresentPorts(folders_));
    ASSERT_EQ(choices.size(), 7U);
    std::string expected;
    for (int port = 1; port <= 7; ++port) {
        // Lines are joined without a trailing newline: port 1 adds "COM1 → (nic)", port 2 adds
        // "\nCOM2 → (nic)".
        expected += (port == 1 ? "" : "\n") + ("COM" + std::to_string(port) + " → (nic)");
    }
    EXPECT_EQ(PortOverview(choices, {}), expected);
}

TEST_F(FakeSystem, SeveralAdaptersEachWithWhatTheSystemCallsIt) {
    AddTty("ttyUSB0", "usb1/1-1", "FT232R USB UART", "A50285BI");
    AddTty("ttyUSB1", "usb1/1-2", "", "");  // a cheap adapter that names nothing
    AddTty("ttyACM0");                      // known only by its by-id link
    // The link points two folders up to dev/ttyACM0; its name, with its prefix and interface
    // suffix dropped and underscores made spaces, becomes the description expected below.
    fs::create_symlink("../../ttyACM0",
                       root_ / "dev" / "serial" / "by-id" / "usb-Arduino_Uno_7573-if00");
    AddTty("ttyUSB2");  // nothing known at all
    HoldWithFlock("ttyUSB2", "screen");

    // The ports were added as USB0, USB1, ACM0, USB2, but the ttyUSB devices come first here, so
    // the comparison also checks the order PresentPorts returns.
    const std::vector<PresentPort> expected = {
        {Dev("ttyUSB0"), "FT232R USB UART, sériové číslo A50285BI", ""},
        {Dev("ttyUSB1"), "USB 0403:6001", ""},
        {Dev("ttyUSB2"), "", "screen"},
        {Dev("ttyACM0"), "Arduino Uno 7573", ""},
    };
    const std::vector<PresentPort> present = PresentPorts(folders_);
    EXPECT_EQ(present, expected);

    // COM1 to COM4 open them in that order, unless a setting names another.
    setenv("RS232_COM2", Dev("ttyACM0").c_str(), 1);
    setenv("RS232_COM3", (root_ / "dev" / "serial" / "by-id" / "usb-Arduino_Uno_7573-if00").c_str(),
           1);
    // COM5 names a device that is not present, yet still counts as chosen by its setting.
    setenv("RS232_COM5", Dev("ttyUSB9").c_str(), 1);
    // pts7 has no /sys entry, so it is not among the present ports even though COM7 names it.
    std::ofstream(root_ / "dev" / "pts7").put('\0');  // a pseudo-terminal, as korvel-device makes
    setenv("RS232_COM7", Dev("pts7").c_str(), 1);
    const std::vector<PortChoice> choices = PortChoices(present);
    EXPECT_EQ(choices[0].device, Dev("ttyUSB0"));
    EXPECT_EQ(choices[1].device, Dev("ttyACM0"));
    EXPECT_EQ(choices[2].device, Dev("ttyACM0")) << "the link stands for its device";
    EXPECT_EQ(choices[3].device, Dev("ttyACM0"));
    EXPECT_TRUE(choices[4].chosen);
    // Only four ports are present, so COM6 has neither a setting nor a present port to fall back
    // on.
    EXPECT_EQ(choices[5].device, "");

    const std::string text = PortOverview(choices, present);
    EXPECT_NE(text.find("COM1 → " + Dev("ttyUSB0") + ": FT232R USB UART, sériové číslo A50285BI\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("COM5 → " + Dev("ttyUSB9") + " (není připojen)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nCOM7 → " + Dev("pts7") + "\n"), std::string::npos) << text;
    // ttyUSB1 and ttyUSB2 lost their numbers to the settings, so they are listed as further ports,
    // each offered a number that opens nothing present: COM5 names the absent ttyUSB9 and COM6
    // names nothing.
    EXPECT_NE(
        text.find("\nDalší porty: " + Dev("ttyUSB1") + " – USB 0403:6001 (nastavte RS232_COM5=" +
                  Dev("ttyUSB1") + "); " + Dev("ttyUSB2") +
                  " – používá ho program screen (nastavte RS232_COM6=" + Dev("ttyUSB2") + ")"),
        std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvel::serial

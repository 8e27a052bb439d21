/*
 * Checks how a folder of device names becomes the numbered list of serial ports, how devices the
 * kernel uses as its console are left out, and how an environment variable names the device for a
 * port number. Each test makes its own folder under /tmp with mkdtemp, puts empty files in it
 * named like device nodes, and compares the list SerialDevices builds from it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_kind_posix.h"
#include "port_map.h"

namespace korvel::serial {
namespace {

TEST(PortMap, UsbAdaptersCountFirstInNumberOrder) {
    char pattern[] = "/tmp/korvel-devices-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Only ttyUSB and ttyACM followed by digits alone are expected back: a bare prefix, a letter
    // after the number, ttyAMA0 and other names stay out.
    for (const char* name : {"ttyUSB10", "ttyACM1", "ttyUSB2", "ttyACM0", "ttyUSB", "ttyUSBx",
                             "ttyUSB1a", "tty5", "console", "ttyAMA0"}) {
        std::ofstream(folder + "/" + name).put('\0');
    }
    // ttyUSB2 comes before ttyUSB10 because the suffix is ordered as a number, not as text, and
    // every ttyUSB comes before any ttyACM.
    const std::vector<std::string> expected = {folder + "/ttyUSB2", folder + "/ttyUSB10",
                                               folder + "/ttyACM0", folder + "/ttyACM1"};
    EXPECT_EQ(SerialDevices(folder), expected);
    std::filesystem::remove_all(folder);
    // A folder that no longer exists gives an empty list rather than a failure.
    EXPECT_TRUE(SerialDevices(folder).empty());
}

// With console=ttyS0 or console=ttyUSB0 the system's console is no board's port: it gets no
// number, and the devices after it move up.
TEST(PortMap, KernelConsolesAreLeftOut) {
    char pattern[] = "/tmp/korvel-devices-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
        std::ofstream(folder + "/" + name).put('\0');
    }
    const std::string consoles = folder + "/consoles";
    // Lines in the layout of /proc/consoles, ending in major:minor; ttyUSB0 at 188:0 is a console,
    // so ttyUSB1 becomes the first port.
    std::ofstream(consoles) << "tty0                 -WU (E  p  )    4:1\n"
                               "ttyUSB0              -W- (EC  p a)  188:0\n";
    EXPECT_EQ(SerialDevices(folder, consoles),
              (std::vector<std::string>{folder + "/ttyUSB1", folder + "/ttyACM0"}));
    EXPECT_TRUE(IsKernelConsole({188, 0}, consoles));
    EXPECT_TRUE(IsKernelConsole({4, 1}, consoles));
    // A match needs both numbers: 188:1 differs from the console only in its minor number.
    EXPECT_FALSE(IsKernelConsole({188, 1}, consoles));
    // Without a consoles file no device counts as a console.
    EXPECT_FALSE(IsKernelConsole({188, 0}, folder + "/none"));
    std::filesystem::remove_all(folder);
}

TEST(PortMap, EnvironmentNamesTheDevice) {
    setenv("RS232_COM3", "/dev/serial/by-id/board", 1);
    EXPECT_EQ(DevicePathFor(3), "/dev/serial/by-id/board");
    unsetenv("RS232_COM3");
    // Numbers below 1 name no device and give an empty path.
    EXPECT_EQ(DevicePathFor(0), "");
    EXPECT_EQ(DevicePathFor(-1), "");
}

}  // namespace
}  // namespace korvel::serial

// Unplugging and plugging in through QEMU's monitor: a real USB disconnect and connect for the
// guest's kernel, which removes ttyUSB0 and makes it anew, with the /sys identity the library
// uses to tell the adapter it opened from another.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guest_support.h"
#include "rs232.h"

namespace korvel::usb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The library looks for a device that went away four times a second: this lets several of its
// attempts pass after the first has been traced.
constexpr auto kSeveralAttempts = 1500ms;

std::string Plug(const std::string& id, const std::string& socket, const std::string& serial) {
    return Ask("plug " + id + " " + kChardev + " " + socket + " " +
               (serial.empty() ? "-" : serial));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

class AdapterReplug : public AdapterTest {
protected:
    void SetUp() override {
        AdapterTest::SetUp();
        setenv("RS232_TRACE", "1", 1);
    }

    // Unplugs the adapter of an open port and waits until the library has let it go.
    static void Unplug(const std::string& id = kDeviceId) {
        Ask("unplug " + id);
        EXPECT_TRUE(WaitUntil([] { return LibraryDescriptor() == -1; }))
            << "the library still holds the unplugged adapter";
    }

    // Waits until the library has reopened the adapter: its trace says so once the settings and
    // lines are applied (the descriptor is open before).
    bool Reopened() const {
        return WaitUntil(
            [&] {
                return Count(Lines(trace_.Text()), ": reopened") > 0 && LibraryDescriptor() >= 0;
            },
            15s);
    }

    // A byte each way through COM1.
    static void ExpectBytesFlow(std::uint8_t out, std::uint8_t in) {
        SENDBYTE(1, out);
        EXPECT_EQ(Ask(std::string("take ") + kChardev + " 1 10000"), Hex({out}));
        Ask(std::string("send ") + kChardev + " " + Hex({in}));
        EXPECT_EQ(ReceiveCom1(1), std::vector<std::uint8_t>{in});
    }

    StderrCapture trace_;
};

// The same adapter comes back: reopened by the library alone, with the port's settings and
// lines; the trace tells each step once, however many attempts fail the same way meanwhile.
TEST_F(AdapterReplug, TheSameAdapterIsReopenedWithItsSettingsAndLines) {
    ASSERT_EQ(OpenCom1(19200, 2, 7, 2), 1);
    DTR(1, 1);
    RTS(1, 0);
    ExpectBytesFlow(0x41, 0x42);

    Unplug();
    ASSERT_TRUE(WaitUntil([&] { return Count(Lines(trace_.Text()), "reopen attempt") > 0; }));
    std::this_thread::sleep_for(kSeveralAttempts);
    Plug(kDeviceId, kSocket, kFirstSerial);
    ASSERT_TRUE(Reopened());

    termios tio{};
    ASSERT_EQ(tcgetattr(LibraryDescriptor(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB),
              tcflag_t{CS7 | PARENB | CSTOPB});
    EXPECT_TRUE(WaitUntil([] {
        int bits = 0;
        return ioctl(LibraryDescriptor(), TIOCMGET, &bits) == 0 &&
               (bits & (TIOCM_DTR | TIOCM_RTS)) == TIOCM_DTR;
    }));
    ExpectBytesFlow(0x43, 0x44);
    CLOSECOM(1);

    const std::vector<std::string> lines = Lines(trace_.Text());
    const std::string prefix = std::string("librs232: COM1: ") + kAdapter + ": ";
    std::size_t at = 0;
    for (const std::string step :
         {"opened (usb 0403:6001 serial KORVEL01 interface 1.0)", "device gone",
          "reopen attempt failed: open: No such file or directory", "reopened", "closed"}) {
        while (at < lines.size() && lines[at] != prefix + step) {
            ++at;
        }
        EXPECT_LT(at, lines.size()) << "no line \"" << prefix << step << "\" in order in:\n"
                                    << trace_.Text();
    }
    EXPECT_EQ(Count(lines, "No such file or directory"), 1) << trace_.Text();
}

// Another adapter of the same make under the same name, in the same socket: left alone, and the
// trace says so once; the first one, back, is reopened.
TEST_F(AdapterReplug, AnotherAdapterOfTheSameMakeIsLeftAlone) {
    ASSERT_EQ(OpenCom1(9600), 1);
    Unplug();
    Plug("other", kSocket, "KORVEL02");
    ASSERT_TRUE(WaitForAdapter("KORVEL02"));
    ASSERT_TRUE(WaitUntil([&] { return Count(Lines(trace_.Text()), "KORVEL02") > 0; }));
    std::this_thread::sleep_for(kSeveralAttempts);
    EXPECT_EQ(LibraryDescriptor(), -1) << "the library opened another adapter";
    EXPECT_EQ(Count(Lines(trace_.Text()), "found usb 0403:6001 serial KORVEL02 interface 1.0"), 1)
        << trace_.Text();

    Ask("unplug other");
    Plug(kDeviceId, kSocket, kFirstSerial);
    ASSERT_TRUE(Reopened());
    ExpectBytesFlow(0x51, 0x52);
}

// An adapter without a serial number is known by its socket: back in the same one it is
// reopened, in another it is left alone.
TEST_F(AdapterReplug, AnAdapterWithoutSerialNumberIsKnownByItsSocket) {
    Ask(std::string("unplug ") + kDeviceId);
    Plug(kDeviceId, kSocket, "");
    ASSERT_TRUE(WaitForAdapter(""));
    ASSERT_EQ(OpenCom1(9600), 1);

    Unplug();
    Plug(kDeviceId, kSocket, "");
    ASSERT_TRUE(Reopened());
    ExpectBytesFlow(0x61, 0x62);

    Unplug();
    Plug(kDeviceId, "2", "");
    ASSERT_TRUE(WaitUntil([] { return UsbPlace("ttyUSB0") == "1-2"; }));
    ASSERT_TRUE(WaitUntil([&] { return Count(Lines(trace_.Text()), " at 1-2 ") > 0; }));
    std::this_thread::sleep_for(kSeveralAttempts);
    EXPECT_EQ(LibraryDescriptor(), -1) << "the library opened the adapter in another socket";
    EXPECT_EQ(Count(Lines(trace_.Text()), "found usb 0403:6001 at 1-2 interface 1.0"), 1)
        << trace_.Text();
}

// CLOSECOM while the adapter is away does not wait for it: the library's thread only waits
// between its attempts (a driver's close may wait 30 s for a stalled line; the bound leaves room
// for a slow emulated guest).
TEST_F(AdapterReplug, CloseWhileTheAdapterIsAwayReturnsAtOnce) {
    ASSERT_EQ(OpenCom1(9600), 1);
    SENDBYTE(1, 0x71);
    Unplug();
    SENDBYTE(1, 0x72);
    const auto before = Clock::now();
    CLOSECOM(1);
    EXPECT_LT(Clock::now() - before, 2s);
    EXPECT_EQ(LibraryDescriptor(), -1);
}

}  // namespace
}  // namespace korvel::usb

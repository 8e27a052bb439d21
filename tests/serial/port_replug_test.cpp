// A device that is unplugged and plugged in again, played by pseudo-terminal pairs behind a
// symbolic link, against a port of the library's static core: the link stands for /dev/ttyUSB0 or
// a name under /dev/serial/by-id/. Unplugging closes the master and removes the link, as the
// system removes the device node; plugging in makes a new pair and points the link at its slave.
// The library never opens a pseudo-terminal again once it went away (its name goes to the next
// terminal opened), so these tests tell the port that the new pair is the same device, as the
// system's identity of a USB adapter would.
#include <gtest/gtest.h>
#include <termios.h>
#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "error_stream.h"
#include "line_settings.h"
#include "port_slot.h"
#include "pty_pair.h"

namespace korvel::serial {
namespace {

using namespace std::chrono_literals;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Waits, without calling the port, until `done` holds or `limit` passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

class PortReplug : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("korvel-replug-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        link_ = (folder_ / "com1").string();
        // The writer of the trace's lines starts once and stays: no port's thread.
        StandardErrorStream().Start();
        threads_ = test::BaselineThreadCount();
    }
    void TearDown() override {
        slot_.Close();
        std::filesystem::remove_all(folder_);
    }

    OpenFailure Open(const LineSettings& settings, bool trace = false) {
        PortOptions options;
        options.trace = Trace(trace, 1);
        options.sameDevice = [](const DeviceIdentity&, const DeviceIdentity&) { return true; };
        return slot_.Open(link_, settings, options);
    }

    // The device is pulled out: its side closes, and its name goes away.
    void Unplug(test::PtyPair& device) const {
        device.Unplug();
        std::filesystem::remove(link_);
    }

    // A new device is plugged in: the link points at a new pair's slave, replaced in one step.
    std::unique_ptr<test::PtyPair> PlugIn() const {
        auto device = std::make_unique<test::PtyPair>();
        const std::filesystem::path next = folder_ / "com1.next";
        std::filesystem::remove(next);
        std::filesystem::create_symlink(device->SlavePath(), next);
        std::filesystem::rename(next, link_);
        return device;
    }

    // Reads every 100 ms, as the program's timer does, for `limit`; the bytes it got.
    std::vector<std::uint8_t> Poll(std::chrono::milliseconds limit) {
        std::vector<std::uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (int byte = slot_.Read(); byte >= 0; byte = slot_.Read()) {
                bytes.push_back(static_cast<std::uint8_t>(byte));
            }
            std::this_thread::sleep_for(100ms);
        }
        return bytes;
    }

    // Whether the library's raw settings are on the device: set during an open, shortly before
    // the port counts as back.
    static bool IsRaw(const test::PtyPair& device) {
        termios tio{};
        return tcgetattr(device.Slave(), &tio) == 0 && (tio.c_lflag & (ICANON | ECHO)) == 0;
    }

    // Once the library's settings are on the device (a new terminal echoes what it gets until
    // then), receiving comes first: the port's thread reads only once a reopen is complete,
    // whereas a byte sent while the reopen is still under way (the device's descriptor open, the
    // port not yet back) is dropped, as every byte sent while the device is away.
    void ExpectWorking(const test::PtyPair& device, std::uint8_t byte) {
        ASSERT_TRUE(WaitFor([&] { return IsRaw(device); }))
            << "the library's settings never reached the device";
        device.Write({byte});
        EXPECT_EQ(Poll(300ms), std::vector<std::uint8_t>{byte});
        slot_.Send(byte);
        EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{byte});
    }

    PortSlot slot_;
    std::filesystem::path folder_;
    std::string link_;
    int threads_ = 0;
};

TEST_F(PortReplug, GoneDeviceIsClosedAndTheReturningOneReopenedByThePortsThread) {
    auto first = PlugIn();
    // Odd parity, 7 data bits, 2 stop bits.
    ASSERT_FALSE(Open(*ReadLineSettings(1200, 1, 7, 2)));
    ExpectWorking(*first, 0x41);
    slot_.SetDtr(true);

    // Sent before the cable is pulled and taken by the library, but only partly by the caller.
    // (The kernel drops what its reader has not taken when the line hangs up, so the test waits
    // for that: the first byte shows that the reader took the lot, written in one piece.)
    first->Write({1, 2, 3, 0xFF});
    ASSERT_TRUE(WaitFor([&] { return slot_.Waiting() == 4; }));
    EXPECT_EQ(slot_.Read(), 1);
    ASSERT_TRUE(first->WaitDrained());
    const std::string oldSlave = first->SlavePath();
    first->ReleaseSlave();
    ASSERT_EQ(test::DescriptorsOn(oldSlave), 1);
    Unplug(*first);

    // The library lets go of the device by itself, with no call from the caller.
    EXPECT_TRUE(WaitFor([&] { return test::DescriptorsOn(oldSlave) == 0; }))
        << "the gone device is closed at once";

    // While it is away: the bytes received before, then nothing; sending and the lines do
    // nothing; the port's thread looks for the device without using the processor.
    EXPECT_EQ(Poll(300ms), (std::vector<std::uint8_t>{2, 3, 0xFF}));
    slot_.Send(0x42);
    slot_.SetRts(true);
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    EXPECT_EQ(Poll(1000ms), std::vector<std::uint8_t>{});
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.2 * wall) << "busy while the device is away";

    // Plugged in again: opened by the port's own thread, though nobody calls the port, with the
    // settings of the first open.
    auto second = PlugIn();
    EXPECT_TRUE(WaitFor([&] { return test::DescriptorsOn(second->SlavePath()) == 2; }))
        << "the library's and the test's own";
    // The descriptor is open before the settings are applied.
    ASSERT_TRUE(WaitFor([&] { return IsRaw(*second); }));
    termios tio{};
    ASSERT_EQ(tcgetattr(second->Slave(), &tio), 0);
    // A pseudo-terminal keeps the speed, the odd-parity choice and the stop bits, not the word
    // size or parity enable; a new one starts at 38400 baud, even, one stop bit.
    EXPECT_EQ(cfgetospeed(&tio), B1200);
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), PARODD | CSTOPB);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(test::ThreadCount(), threads_ + 1) << "one port thread throughout";
    // The byte sent while the device was away is not sent now.
    EXPECT_EQ(second->Read(1, 200), std::vector<std::uint8_t>{});
    ExpectWorking(*second, 0x00);
    ExpectWorking(*second, 0x80);

    // After Close nothing is opened again, not even a device plugged in afterwards.
    slot_.Close();
    EXPECT_EQ(test::ThreadCount(), threads_);
    Unplug(*second);
    auto third = PlugIn();
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(test::DescriptorsOn(third->SlavePath()), 1) << "only the test's own";
}

// A device that comes back while another program holds it stays closed to us until that
// program lets go; the retries meanwhile disturb nobody.
TEST_F(PortReplug, ReturningDeviceHeldElsewhereIsTakenOnceFree) {
    auto first = PlugIn();
    ASSERT_FALSE(Open(*ReadLineSettings(9600, 0, 8, 0)));
    first->ReleaseSlave();
    Unplug(*first);
    auto second = PlugIn();
    const int other = open(second->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(test::DescriptorsOn(second->SlavePath()), 2) << "the test's two, not the library's";
    close(other);
    EXPECT_TRUE(WaitFor([&] { return test::DescriptorsOn(second->SlavePath()) == 2; }));
    ExpectWorking(*second, 0x7E);
}

// With the trace on, each step of an unplug and replug is one line, in order.
TEST_F(PortReplug, TraceTellsEachStepInOrder) {
    test::StderrCapture capture;
    auto first = PlugIn();
    ASSERT_FALSE(Open(*ReadLineSettings(9600, 0, 8, 0), true));
    first->ReleaseSlave();
    Unplug(*first);
    ASSERT_TRUE(WaitFor([&] { return test::DescriptorsOn(first->SlavePath()) == 0; }));
    std::this_thread::sleep_for(2 * PortWorker::kRetryInterval);
    auto second = PlugIn();
    ASSERT_TRUE(WaitFor([&] { return test::DescriptorsOn(second->SlavePath()) == 2; }));
    slot_.Close();
    const std::vector<std::string> lines = capture.Take();

    const std::string prefix = "librs232: COM1: " + link_ + ": ";
    int at = -1;
    for (const std::string step :
         {"opened", "device gone", "reopen attempt failed: open: No such file or directory",
          "reopened", "closed"}) {
        at = test::FindLine(lines, prefix + step, at + 1);
        EXPECT_GE(at, 0) << "no line \"" << prefix << step << "\" in order";
    }
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("librs232: COM1: ", 0), 0u) << line;
    }
    // Two attempts or more failed the same way while the device was away: one line for them.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         prefix + "reopen attempt failed: open: No such file or directory"),
              1);
}

}  // namespace
}  // namespace korvel::serial

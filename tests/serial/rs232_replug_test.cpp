// A device that is unplugged and plugged in again, played by pseudo-terminal pairs behind a
// symbolic link: RS232_COM1 names the link, as it would name /dev/ttyUSB0 or a name under
// /dev/serial/by-id/. Unplugging closes the master and removes the link, as the system removes
// the device node; plugging in makes a new pair and points the link at its slave. (A link left
// pointing at the old slave could meanwhile lead to another program's pseudo-terminal that got
// the same number.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "rs232.h"

namespace korvel::serial {
namespace {

using namespace std::chrono_literals;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Calls READBYTE every 100 ms, as the program's timer does, until `done` holds or `limit`
// passed; the bytes it gave on the way.
std::vector<std::uint8_t> PollUntil(const std::function<bool()>& done,
                                    std::chrono::milliseconds limit = 3000ms) {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        for (int byte = READBYTE(1); byte >= 0; byte = READBYTE(1)) {
            bytes.push_back(static_cast<std::uint8_t>(byte));
        }
        std::this_thread::sleep_for(100ms);
    }
    return bytes;
}

class Rs232Replug : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("korvel-replug-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        link_ = (folder_ / "com1").string();
        setenv("RS232_COM1", link_.c_str(), 1);
        threads_ = test::BaselineThreadCount();
    }
    void TearDown() override {
        CLOSECOM(1);
        unsetenv("RS232_COM1");
        std::filesystem::remove_all(folder_);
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

    static void ExpectWorking(const test::PtyPair& device, std::uint8_t byte) {
        SENDBYTE(1, byte);
        EXPECT_EQ(device.Read(1), std::vector<std::uint8_t>{byte});
        device.Write({byte});
        const auto got = PollUntil([] { return false; }, 300ms);
        EXPECT_EQ(got, std::vector<std::uint8_t>{byte});
    }

    std::filesystem::path folder_;
    std::string link_;
    int threads_ = 0;
};

TEST_F(Rs232Replug, GoneDeviceIsClosedAndTheReturningOneReopened) {
    auto first = PlugIn();
    ASSERT_EQ(OPENCOM(1, 1200, 1, 7, 2, 100, 1), 1);  // odd parity, 7 data bits, 2 stop bits
    ExpectWorking(*first, 0x41);

    // Sent before the cable is pulled and taken by the library, but only partly by the caller.
    // (The kernel drops what its reader has not taken when the line hangs up, so the test waits
    // for that: the first byte shows that the reader took the lot, written in one piece.)
    first->Write({1, 2, 3, 0xFF});
    int firstByte = -1;
    for (int tries = 0; tries < 200 && firstByte < 0; ++tries) {
        firstByte = READBYTE(1);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(firstByte, 1);
    ASSERT_TRUE(first->WaitDrained());
    const std::string oldSlave = first->SlavePath();
    first->ReleaseSlave();
    ASSERT_EQ(test::DescriptorsOn(oldSlave), 1);
    Unplug(*first);

    // The library lets go of the device by itself, with no call from the caller.
    for (int tries = 0; tries < 200 && test::DescriptorsOn(oldSlave) > 0; ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(test::DescriptorsOn(oldSlave), 0) << "the gone device is closed at once";

    // While it is away: the bytes received before, then nothing; sending and the lines do
    // nothing; no thread left, and no processor time spent while the caller polls.
    EXPECT_EQ(PollUntil([] { return false; }, 300ms), (std::vector<std::uint8_t>{2, 3, 0xFF}));
    EXPECT_EQ(READBYTE(1), -1);
    SENDBYTE(1, 0x42);
    DTR(1, 1);
    RTS(1, 1);
    EXPECT_EQ(test::ThreadCount(), threads_);
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    EXPECT_EQ(PollUntil([] { return false; }, 1000ms), std::vector<std::uint8_t>{});
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.2 * wall) << "busy while the device is away";

    // Plugged in again: the polls alone open it, with the settings of the first open.
    auto second = PlugIn();
    PollUntil([&] { return test::DescriptorsOn(second->SlavePath()) == 2; });
    ASSERT_EQ(test::DescriptorsOn(second->SlavePath()), 2) << "the library's and the test's own";
    termios tio{};
    ASSERT_EQ(tcgetattr(second->Slave(), &tio), 0);
    // A pseudo-terminal keeps the speed, the odd-parity choice and the stop bits, not the word
    // size or parity enable; a new one starts at 38400 baud, even, one stop bit.
    EXPECT_EQ(cfgetospeed(&tio), B1200);
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), PARODD | CSTOPB);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(test::ThreadCount(), threads_ + 1);
    ExpectWorking(*second, 0x00);
    ExpectWorking(*second, 0x80);

    // After CLOSECOM nothing is opened again, not even a device plugged in afterwards.
    CLOSECOM(1);
    Unplug(*second);
    auto third = PlugIn();
    EXPECT_EQ(PollUntil([] { return false; }, 600ms), std::vector<std::uint8_t>{});
    EXPECT_EQ(test::DescriptorsOn(third->SlavePath()), 1) << "only the test's own";
    EXPECT_EQ(test::ThreadCount(), threads_);
}

// A device that comes back while another program holds it stays closed to us until that
// program lets go; the retries meanwhile cost nothing and disturb nobody.
TEST_F(Rs232Replug, ReturningDeviceHeldElsewhereIsTakenOnceFree) {
    auto first = PlugIn();
    ASSERT_EQ(OPENCOM(1, 9600, 0, 8, 0, 100, 1), 1);
    first->ReleaseSlave();
    Unplug(*first);
    auto second = PlugIn();
    const int other = open(second->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    PollUntil([] { return false; }, 600ms);
    EXPECT_EQ(test::DescriptorsOn(second->SlavePath()), 2) << "the test's two, not the library's";
    close(other);
    PollUntil([&] { return test::DescriptorsOn(second->SlavePath()) == 2; });
    EXPECT_EQ(test::DescriptorsOn(second->SlavePath()), 2);
    ExpectWorking(*second, 0x7E);
}

}  // namespace
}  // namespace korvel::serial

// Our librs232.so, linked directly, against a pseudo-terminal pair: RS232_COM1 names the slave,
// the test plays the device on the master.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "rs232.h"

namespace korvel::serial {
namespace {

using namespace std::chrono_literals;

// The nice values of this process's threads other than the calling one, which differ from `own`.
// The ids of this process's threads.
std::vector<id_t> ThreadIds() {
    std::vector<id_t> ids;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return ids;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            ids.push_back(static_cast<id_t>(std::stol(entry->d_name)));
        }
    }
    closedir(dir);
    return ids;
}

// The nice values other than `own` of the threads not in `earlier`.
std::vector<int> OtherNiceValues(int own, const std::vector<id_t>& earlier) {
    std::vector<int> values;
    for (const id_t tid : ThreadIds()) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, tid);
        if (std::find(earlier.begin(), earlier.end(), tid) == earlier.end() && errno == 0 &&
            nice != own) {
            values.push_back(nice);
        }
    }
    return values;
}

// OPENFAILURE's answer for a port.
struct Reason {
    std::int16_t code;
    std::string detail;

    bool operator==(const Reason&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Reason& reason) {
        return out << reason.code << " \"" << reason.detail << "\"";
    }
};

Reason Why(std::int16_t port) {
    char detail[256];
    const std::int16_t code = OPENFAILURE(port, detail, sizeof detail);
    return {code, detail};
}

std::string SystemWords(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Runs `body` in a child process under another user than root (nobody), or under this user when
// it is not root, as an ordinary program: its own user's programs may look into it (/proc/PID/fd).
// What `body` returns comes back; "" when the child could not run it.
std::string AsUser(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string result = "cannot leave root";
        if (geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 &&
                               setuid(65534) == 0 && geteuid() != 0)) {
            prctl(PR_SET_DUMPABLE, 1);
            result = body();
        }
        const ssize_t ignored = write(ends[1], result.data(), result.size());
        (void)ignored;
        _exit(0);
    }
    close(ends[1]);
    std::string result;
    char chunk[256];
    for (ssize_t count; (count = read(ends[0], chunk, sizeof chunk)) > 0;) {
        result.append(chunk, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return result;
}

class Rs232Pty : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("RS232_COM1", pty_.SlavePath().c_str(), 1);
        // The library's writer of the standard error stream starts at its first line and stays
        // as long as the library: no port's. A line about port 0 starts it before the count.
        static const bool writerStarted = [] {
            test::StderrCapture quiet;
            return OPENCOM(0, 9600, 0, 8, 0, 100, 1) == 0 && !quiet.Take().empty();
        }();
        ASSERT_TRUE(writerStarted);
        threads_ = test::BaselineThreadCount();
        descriptors_ = test::DescriptorCount();
    }
    void TearDown() override {
        for (std::int16_t port = 1; port <= 7; ++port) {
            CLOSECOM(port);
        }
        unsetenv("RS232_COM1");
        unsetenv("RS232_COM2");
    }

    static std::int16_t Open(std::int16_t port = 1, std::int32_t baud = 9600,
                             std::int16_t parity = 0, std::int16_t bits = 8,
                             std::int16_t stop = 0) {
        return OPENCOM(port, baud, parity, bits, stop, 100, 1);
    }

    // Reads until `count` bytes came or two seconds passed.
    static std::vector<std::uint8_t> Receive(std::int16_t port, std::size_t count) {
        std::vector<std::uint8_t> bytes;
        for (int tries = 0; tries < 200 && bytes.size() < count; ++tries) {
            for (int byte = READBYTE(port); byte >= 0; byte = READBYTE(port)) {
                bytes.push_back(static_cast<std::uint8_t>(byte));
            }
            if (bytes.size() < count) {
                std::this_thread::sleep_for(10ms);
            }
        }
        return bytes;
    }

    // One byte each way on `port`.
    void ExpectWorking(std::int16_t port, std::uint8_t byte) const {
        SENDBYTE(port, byte);
        EXPECT_EQ(pty_.Read(1), std::vector<std::uint8_t>{byte});
        pty_.Write({byte});
        EXPECT_EQ(Receive(port, 1), std::vector<std::uint8_t>{byte});
    }

    // Nothing of a port is left: no reader thread, no descriptor, no lock on the device.
    void ExpectNothingOpen() const {
        EXPECT_EQ(test::ThreadCount(), threads_);
        EXPECT_EQ(test::DescriptorCount(), descriptors_);
        EXPECT_TRUE(pty_.DeviceFree());
    }

    test::PtyPair pty_;
    int threads_ = 0;
    int descriptors_ = 0;
};

TEST_F(Rs232Pty, EveryByteValuePassesBothWaysUnchanged) {
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(READBYTE(1), -1);

    std::vector<std::uint8_t> all(256);
    for (int value = 0; value < 256; ++value) {
        all[value] = static_cast<std::uint8_t>(value);
        SENDBYTE(1, static_cast<std::int16_t>(value));
    }
    EXPECT_EQ(pty_.Read(256), all);

    pty_.Write(all);
    EXPECT_EQ(Receive(1, 256), all);
    EXPECT_EQ(READBYTE(1), -1);
}

// Each open of the open port reopens it with the new settings; a pseudo-terminal keeps the speed,
// odd/mark/space parity choice and stop bits, and the raw mode.
TEST_F(Rs232Pty, ReopeningAppliesEachSetting) {
    const std::int32_t bauds[] = {300, 1200, 9600, 115200, 230400};
    const speed_t speeds[] = {B300, B1200, B9600, B115200, B230400};
    const tcflag_t parityFlags[] = {0, PARODD, 0, CMSPAR | PARODD, CMSPAR};
    int row = 0;
    for (std::int16_t parity = 0; parity <= 4; ++parity) {
        for (std::int16_t bits = 5; bits <= 8; ++bits) {
            for (std::int16_t stop = 0; stop <= 2; ++stop, ++row) {
                SCOPED_TRACE(::testing::Message()
                             << "baud " << bauds[row % 5] << ", parity " << parity << ", bits "
                             << bits << ", stop " << stop);
                ASSERT_EQ(Open(1, bauds[row % 5], parity, bits, stop), 1);
                termios tio{};
                ASSERT_EQ(tcgetattr(pty_.Slave(), &tio), 0);
                EXPECT_EQ(cfgetospeed(&tio), speeds[row % 5]);
                EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), parityFlags[parity]);
                EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stop != 0);
                EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
                EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
                EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
                EXPECT_EQ(tio.c_oflag & OPOST, 0u);
            }
        }
    }
    EXPECT_EQ(test::ThreadCount(), threads_ + 1) << "one reader thread after all the reopens";
    ExpectWorking(1, 0x5A);
    CLOSECOM(1);
    ExpectNothingOpen();
}

TEST_F(Rs232Pty, RefusedSettingsLeaveNothingOpen) {
    struct Codes {
        std::int32_t baud;
        std::int16_t parity, bits, stop;
    };
    const std::vector<Codes> refused = {
        {0, 0, 8, 0},    {-9600, 0, 8, 0}, {1234, 0, 8, 0}, {70000, 0, 8, 0}, {9600, -1, 8, 0},
        {9600, 5, 8, 0}, {9600, 0, 4, 0},  {9600, 0, 9, 0}, {9600, 0, 8, -1}, {9600, 0, 8, 3},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(::testing::Message()
                     << c.baud << " " << c.parity << " " << c.bits << " " << c.stop);
        ASSERT_EQ(Open(), 1);  // an open port is closed by the failed reopen too
        EXPECT_EQ(Open(1, c.baud, c.parity, c.bits, c.stop), 0);
        pty_.Write({1});
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(READBYTE(1), -1);
        ExpectNothingOpen();
        tcflush(pty_.Slave(), TCIFLUSH);  // the byte nobody read
    }
}

TEST_F(Rs232Pty, DeviceHeldElsewhereIsRefused) {
    {
        // This program holds the device outside the library.
        const int other = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Open(), 0);
        EXPECT_EQ(Why(1), (Reason{RS232_REASON_HELD, ""})) << "no other program to name";
        close(other);
        ExpectNothingOpen();
    }
    // The same device under a second port number of this program.
    ASSERT_EQ(Open(), 1);
    setenv("RS232_COM2", pty_.SlavePath().c_str(), 1);
    EXPECT_EQ(Open(2), 0);
    ExpectWorking(1, 0xA5);
    // A device that does not exist.
    setenv("RS232_COM2", (pty_.SlavePath() + "-absent").c_str(), 1);
    EXPECT_EQ(Open(2), 0);
    ExpectWorking(1, 0x3C);
}

// Another program opening the device this one holds is refused, and this one keeps working. The
// child process asks for COM2 naming the same device: its copy of COM1 is the parent's open port,
// whose reader thread does not exist in the child, so it must not be touched there.
TEST_F(Rs232Pty, SecondProgramIsRefusedWhileTheFirstWorks) {
    ASSERT_EQ(Open(), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("RS232_COM2", pty_.SlavePath().c_str(), 1);
        _exit(Open(2) == 0 ? 0 : 1);  // no exit handlers: they belong to the parent
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second program got the device";
    ExpectWorking(1, 0x55);
    ExpectWorking(1, 0xAA);
}

// Each way an open fails has its reason, and the detail that goes with it; a success clears it.
TEST_F(Rs232Pty, AFailedOpenSaysWhy) {
    struct Case {
        const char* device;  // null: the pseudo-terminal
        std::int32_t baud;
        std::int16_t parity;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"/dev/korvel-absent", 9600, 0, {RS232_REASON_NO_DEVICE, SystemWords(ENOENT)}},
        {"/dev/null", 9600, 0, {RS232_REASON_NOT_SERIAL, SystemWords(ENOTTY)}},
        {"/dev/console", 9600, 0, {RS232_REASON_NOT_SERIAL, "a console, not a serial port"}},
        {nullptr, 1234, 0, {RS232_REASON_SETTINGS, "the system has no such baud rate"}},
        {nullptr, 9600, 7, {RS232_REASON_SETTINGS, "unsupported line settings"}},
    };
    test::PtyPair other;  // COM1, open meanwhile: another port's reason is its own
    setenv("RS232_COM1", other.SlavePath().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device != nullptr ? c.device : pty_.SlavePath().c_str());
        setenv("RS232_COM2", c.device != nullptr ? c.device : pty_.SlavePath().c_str(), 1);
        ASSERT_EQ(Open(1), 1);
        EXPECT_EQ(Open(2, c.baud, c.parity), 0);
        EXPECT_EQ(Why(2), c.reason);
        EXPECT_EQ(Why(1), (Reason{RS232_REASON_NONE, ""}));
    }
    CLOSECOM(1);
    ASSERT_EQ(Open(2), 2);
    EXPECT_EQ(Why(2), (Reason{RS232_REASON_NONE, ""})) << "a success clears the reason";
    EXPECT_EQ(Why(9).code, RS232_REASON_NO_DEVICE);
    EXPECT_EQ(Why(-1).code, RS232_REASON_NO_DEVICE);

    // The detail is cut to the caller's room, never inside a character, and may be left out.
    setenv("RS232_COM3", "/dev/korvel-absent", 1);
    ASSERT_EQ(Open(3), 0);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(OPENFAILURE(3, small, sizeof small), RS232_REASON_NO_DEVICE);
    EXPECT_EQ(std::string(small), SystemWords(ENOENT).substr(0, 3));
    EXPECT_EQ(OPENFAILURE(3, nullptr, 100), RS232_REASON_NO_DEVICE);
    EXPECT_EQ(OPENFAILURE(3, small, 0), RS232_REASON_NO_DEVICE);
    unsetenv("RS232_COM3");
}

// PORTINFO names what each number opens, and is cut to the caller's room as OPENFAILURE's detail
// is, while its result says how much room the whole needs.
TEST_F(Rs232Pty, PortInfoNamesWhatEachNumberOpens) {
    setenv("RS232_COM1", pty_.SlavePath().c_str(), 1);
    setenv("RS232_COM2", "/dev/korvel-absent", 1);
    char text[4096] = {};
    const std::int16_t length = PORTINFO(text, sizeof text);
    const std::string whole = text;
    EXPECT_EQ(length, static_cast<std::int16_t>(whole.size()));
    EXPECT_EQ(whole.rfind("COM1 → " + pty_.SlavePath() +
                              "\nCOM2 → /dev/korvel-absent (není "
                              "připojen)\nCOM3 → ",
                          0),
              0U)
        << whole;

    // Room for 6 bytes would end inside the arrow, 3 bytes after "COM1 ": the text stops before.
    char small[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(PORTINFO(small, sizeof small), length);
    EXPECT_EQ(std::string(small), "COM1 ");
    EXPECT_EQ(PORTINFO(nullptr, 100), length);
    EXPECT_EQ(PORTINFO(small, 0), length);
    unsetenv("RS232_COM2");
}

// The program holding the device is named: from its flock, or, when it keeps others out with
// TIOCEXCL alone, from its open descriptor.
TEST_F(Rs232Pty, ADeviceHeldByAnotherProgramNamesIt) {
    ASSERT_EQ(chmod(pty_.SlavePath().c_str(), 0666), 0);
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "TIOCEXCL" : "flock");
        int ready[2];
        int release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            close(ready[0]);
            close(release[1]);
            // The holder runs as the same user as the opener below, as a user's two programs do.
            AsUser([&]() -> std::string {
                prctl(PR_SET_NAME, "korvel-holder");
                const int fd = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
                const bool held = fd >= 0 && (exclusive ? ioctl(fd, TIOCEXCL) == 0
                                                        : flock(fd, LOCK_EX | LOCK_NB) == 0);
                const ssize_t ignored = write(ready[1], held ? "1" : "0", 1);
                (void)ignored;
                char wait = 0;
                while (read(release[0], &wait, 1) > 0) {
                }
                return {};
            });
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, '1') << "the holder could not take the device";
        const std::string answer = AsUser([] {
            const std::int16_t opened = OPENCOM(1, 9600, 0, 8, 0, 100, 1);
            const Reason reason = Why(1);
            return std::to_string(opened) + " " + std::to_string(reason.code) + " " + reason.detail;
        });
        close(release[1]);
        close(ready[0]);
        waitpid(holder, nullptr, 0);
        EXPECT_EQ(answer, "0 " + std::to_string(RS232_REASON_HELD) + " korvel-holder");
    }
}

// A device the user may not open: refused by the system itself (the test checks that), and
// the reason names the group that may.
TEST_F(Rs232Pty, ARefusedPermissionNamesTheDevicesGroup) {
    ASSERT_EQ(chmod(pty_.SlavePath().c_str(), 0060), 0);  // the group alone, which nobody is in
    struct stat device {};
    ASSERT_EQ(stat(pty_.SlavePath().c_str(), &device), 0);
    const group* owner = getgrgid(device.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string answer = AsUser([&] {
        const int fd = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0 || errno != EACCES) {
            return std::string("the system let the user open the device");
        }
        const std::int16_t opened = OPENCOM(1, 9600, 0, 8, 0, 100, 1);
        const Reason reason = Why(1);
        return std::to_string(opened) + " " + std::to_string(reason.code) + " " + reason.detail;
    });
    EXPECT_EQ(answer, "0 " + std::to_string(RS232_REASON_PERMISSION) + " " + owner->gr_name);
}

TEST_F(Rs232Pty, CallsOnPortsNotOpenAreHarmless) {
    for (const std::int16_t port :
         std::initializer_list<std::int16_t>{0, -1, 8, 100, -32768, 1, 7}) {
        CLOSECOM(port);
        DTR(port, 0);
        RTS(port, 1);
        SENDBYTE(port, 65);
        EXPECT_EQ(READBYTE(port), -1) << port;
    }
    EXPECT_EQ(Open(0), 0);
    EXPECT_EQ(Open(8), 0);
    EXPECT_EQ(Open(-1), 0);

    // A pseudo-terminal has no modem lines; switching them changes nothing else.
    ASSERT_EQ(Open(), 1);
    DTR(1, 1);
    RTS(1, 0);
    DTR(1, 0);
    ExpectWorking(1, 0x0D);
    CLOSECOM(1);
    CLOSECOM(1);
    SENDBYTE(1, 66);
    EXPECT_EQ(pty_.Read(1, 100), std::vector<std::uint8_t>{});
    ExpectNothingOpen();
}

// The device gets back the settings it had before the first OPENCOM, also after reopens with
// other settings, as terminal programs leave a line.
TEST_F(Rs232Pty, ClosingGivesTheDeviceItsSettingsBack) {
    termios before{};
    ASSERT_EQ(tcgetattr(pty_.Slave(), &before), 0);
    cfsetispeed(&before, B4800);
    cfsetospeed(&before, B4800);
    before.c_lflag |= ECHO | ICANON;
    before.c_cc[VMIN] = 3;
    ASSERT_EQ(tcsetattr(pty_.Slave(), TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(pty_.Slave(), &before), 0);

    ASSERT_EQ(Open(1, 1200, 1, 7, 2), 1);
    ASSERT_EQ(Open(1, 115200), 1);
    termios open{};
    ASSERT_EQ(tcgetattr(pty_.Slave(), &open), 0);
    EXPECT_EQ(cfgetospeed(&open), B115200);
    CLOSECOM(1);

    termios after{};
    ASSERT_EQ(tcgetattr(pty_.Slave(), &after), 0);
    EXPECT_EQ(cfgetospeed(&after), B4800);
    EXPECT_EQ(cfgetispeed(&after), B4800);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(std::vector<cc_t>(after.c_cc, after.c_cc + NCCS),
              std::vector<cc_t>(before.c_cc, before.c_cc + NCCS));
}

// A pseudo-terminal that went away is never opened again, not even when a new one (a shell's
// new tab) gets its name: it would be someone else's terminal.
TEST_F(Rs232Pty, AFreedPseudoTerminalIsNeverOpenedAgain) {
    setenv("RS232_TRACE", "1", 1);
    test::StderrCapture capture;
    ASSERT_EQ(Open(), 1);
    unsetenv("RS232_TRACE");
    const std::string name = pty_.SlavePath();
    pty_.ReleaseSlave();
    pty_.Unplug();
    for (int tries = 0; tries < 200 && test::DescriptorsOn(name) > 0; ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(test::DescriptorsOn(name), 0);

    // New terminals until one gets the freed name; the others keep lower numbers taken.
    std::vector<std::unique_ptr<test::PtyPair>> others;
    std::unique_ptr<test::PtyPair> reused;
    for (int tries = 0; tries < 64 && reused == nullptr; ++tries) {
        auto next = std::make_unique<test::PtyPair>();
        (next->SlavePath() == name ? reused : others.emplace_back()) = std::move(next);
    }
    if (reused == nullptr) {
        GTEST_SKIP() << "another program took " << name << " first";
    }
    termios fresh{};
    ASSERT_EQ(tcgetattr(reused->Slave(), &fresh), 0);
    std::this_thread::sleep_for(1s);  // four of the library's looks for a returning device

    EXPECT_EQ(test::DescriptorsOn(name), 1) << "only the new terminal's own";
    EXPECT_TRUE(reused->DeviceFree());
    termios now{};
    ASSERT_EQ(tcgetattr(reused->Slave(), &now), 0);
    EXPECT_EQ(now.c_lflag, fresh.c_lflag) << "its settings untouched";
    reused->Write({'x'});
    EXPECT_EQ(READBYTE(1), -1);
    const auto lines = capture.Take();
    EXPECT_GE(test::FindLine(lines, name + ": a pseudo-terminal is not opened again"), 0);
    EXPECT_EQ(test::FindLine(lines, "reopen"), -1);
}

// A program holding a pseudo-terminal that is killed leaves it free for the next: the flock
// goes with the program, and no TIOCEXCL is left on the terminal, which its other end keeps.
TEST_F(Rs232Pty, AKilledProgramLeavesThePseudoTerminalFree) {
    ASSERT_EQ(Open(), 1);
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty_.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    CLOSECOM(1);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (Open() == 1) {
            raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get the port";
    ASSERT_EQ(ioctl(pty_.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(pty_.DeviceFree());
    ASSERT_EQ(Open(), 1);
    ExpectWorking(1, 0x24);
}

// The terminal the program runs in and the consoles are never taken as serial ports: opened
// raw, they would swallow what their user types. Refused before they are opened.
TEST_F(Rs232Pty, ItsOwnTerminalAndConsolesAreRefused) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own, whose controlling terminal becomes the pseudo-terminal.
        if (setsid() < 0 || open(pty_.SlavePath().c_str(), O_RDWR) < 0 ||
            open("/dev/tty", O_RDWR) < 0) {
            _exit(2);
        }
        setenv("RS232_COM2", pty_.SlavePath().c_str(), 1);
        _exit(Open(2) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "no controlling terminal for the child";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program's own terminal was opened";

    // And the kernel's console where it is a serial line (console=ttyS0, as on many servers).
    std::vector<std::string> consoles = {"/dev/console", "/dev/tty"};
    std::ifstream listed("/proc/consoles");
    for (std::string name; listed >> name;) {
        if (name.starts_with("ttyS") || name.starts_with("ttyUSB") || name.starts_with("ttyAMA")) {
            consoles.push_back("/dev/" + name);
        }
        listed.ignore(1000, '\n');
    }
    for (const std::string& console : consoles) {
        if (access(console.c_str(), F_OK) != 0) {
            continue;
        }
        setenv("RS232_COM2", console.c_str(), 1);
        test::StderrCapture capture;
        EXPECT_EQ(Open(2), 0) << console;
        EXPECT_GE(test::FindLine(capture.Take(), "a console, not a serial port"), 0) << console;
    }
    // The pseudo-terminal itself is still a port for a program it is not the terminal of.
    ASSERT_EQ(Open(), 1);
    ExpectWorking(1, 0x66);
}

// The reader thread runs ten steps below the program, so a busy machine serves the window
// first; the bytes wait in the kernel meanwhile.
TEST_F(Rs232Pty, ReaderThreadRunsBelowTheProgramsPriority) {
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const std::vector<id_t> earlier = ThreadIds();  // the library's own writer among them
    ASSERT_EQ(Open(), 1);
    std::vector<int> lowered;
    for (int tries = 0; tries < 200 && lowered.empty(); ++tries) {
        lowered = OtherNiceValues(own, earlier);  // the thread lowers itself as it starts
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(lowered, std::vector<int>{std::min(own + 10, 19)});
    ExpectWorking(1, 0x41);
}

// A device that stops taking bytes holds up neither SENDBYTE nor READBYTE: the bytes wait in the
// library and reach the device in order once it reads again.
TEST_F(Rs232Pty, SendingNeverWaitsForAStalledDevice) {
    ASSERT_EQ(Open(), 1);
    const std::size_t filler = pty_.StopReading(0xEE);
    ASSERT_GT(filler, 0u);

    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 1000; ++i) {
        sent.push_back(static_cast<std::uint8_t>(i * 7));
        SENDBYTE(1, sent.back());
    }
    DTR(1, 0);
    // Reception goes on meanwhile.
    pty_.Write({0x31, 0x32});
    EXPECT_EQ(Receive(1, 2), (std::vector<std::uint8_t>{0x31, 0x32}));

    const std::vector<std::uint8_t> got = pty_.Read(filler + sent.size());
    ASSERT_EQ(got.size(), filler + sent.size());
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + filler),
              std::vector<std::uint8_t>(filler, 0xEE));
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + filler, got.end()), sent);
    ExpectWorking(1, 0x42);
}

// While the device takes nothing, the library holds a bounded number of bytes; the rest are
// dropped, and the trace says so once.
TEST_F(Rs232Pty, FullSendQueueDropsTheRestAndSaysSo) {
    setenv("RS232_TRACE", "1", 1);
    test::StderrCapture capture;
    ASSERT_EQ(Open(), 1);
    unsetenv("RS232_TRACE");
    const std::size_t filler = pty_.StopReading(0xEE);
    constexpr std::size_t kSent = 3 * 4096;
    // A pattern, but the last byte one of its own: whether the queue took it tells exactly whether
    // a stretch of dropped bytes reaches the end, which the pattern's repeats could hide.
    const auto byteSent = [](std::size_t index) {
        return static_cast<std::uint8_t>(index + 1 == kSent ? 0xFE : index % 251);
    };
    for (std::size_t i = 0; i < kSent; ++i) {
        SENDBYTE(1, byteSent(i));
    }
    // The device reads until a byte sent after the rest has come: the queue sends in order, so
    // then the device has all the queue took. (A pause on the line would not tell the end: on a
    // busy machine the port's thread may not run for a while.) The first 4096 bytes are surely
    // taken; once the device has them, the queue has room for that byte.
    constexpr std::uint8_t kAfter = 0xFF;  // no pattern byte
    std::vector<std::uint8_t> got = pty_.Read(filler + 4096, 60000);
    SENDBYTE(1, kAfter);
    const std::vector<std::uint8_t> rest = pty_.ReadThrough(kAfter, 60000);
    got.insert(got.end(), rest.begin(), rest.end());
    const auto lines = capture.Take();
    ASSERT_GT(got.size(), filler);
    ASSERT_EQ(got.back(), kAfter) << "the byte sent after the rest never came";
    got.pop_back();
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(filler));
    // The first bytes, a full queue of them, in order. The device may have found room for a few
    // more meanwhile, which the queue then took after the ones it had dropped: those follow in
    // the order sent, with the dropped ones missing.
    EXPECT_GE(got.size(), 4096u);
    EXPECT_LT(got.size(), kSent);
    for (std::size_t i = 0; i < std::min<std::size_t>(got.size(), 4096); ++i) {
        ASSERT_EQ(got[i], i % 251) << "byte " << i;
    }
    // Each stretch of dropped bytes ends where the queue took bytes again.
    std::size_t sent = std::min<std::size_t>(got.size(), 4096);
    int stretches = 0;
    for (std::size_t i = sent; i < got.size(); ++i, ++sent) {
        if (got[i] != byteSent(sent)) {
            ++stretches;
        }
        while (sent < kSent && got[i] != byteSent(sent)) {
            ++sent;
        }
        ASSERT_LT(sent, kSent) << "byte " << i << " was not sent after the ones before it";
    }
    if (sent < kSent) {
        ++stretches;  // the last one, to the end
    }
    // Said once for each stretch, not for each byte.
    int said = 0;
    for (int line = test::FindLine(lines, "send queue full"); line >= 0;
         line = test::FindLine(lines, "send queue full", line + 1)) {
        ++said;
    }
    EXPECT_EQ(said, stretches);
}

// The device sends 8 MB while the caller reads only every 100 ms, as the program does: the
// library's reader thread holds it all, and it arrives complete and in order.
TEST_F(Rs232Pty, HoldsAFastDeviceBetweenSlowPolls) {
    constexpr std::size_t kTotal = 8 * 1024 * 1024;
    const auto pattern = [](std::size_t index) { return static_cast<std::uint8_t>(index % 251); };
    ASSERT_EQ(Open(1, 115200), 1);

    // The device writes as fast as the line takes it; it gives up when told to stop, so a
    // failing library cannot hang the test.
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<std::uint8_t> chunk;
        for (std::size_t sent = 0; sent < kTotal && !stop;) {
            chunk.resize(std::min<std::size_t>(64 * 1024, kTotal - sent));
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                chunk[i] = pattern(sent + i);
            }
            sent += pty_.WriteSome(chunk, 100);
        }
    });
    std::size_t received = 0;
    std::size_t wrong = 0;
    // A guard against hanging, not a speed goal: at the few kilobytes the kernel holds per poll,
    // 8 MB would need more than three minutes.
    for (int poll = 0; poll < 600 && received < kTotal; ++poll) {
        std::this_thread::sleep_for(100ms);
        for (int byte = READBYTE(1); byte >= 0; byte = READBYTE(1)) {
            wrong += byte != pattern(received);
            ++received;
        }
    }
    stop = true;
    device.join();
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(READBYTE(1), -1);
}

}  // namespace
}  // namespace korvel::serial

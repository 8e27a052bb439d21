/*
 * Gives the guest-side usb tests their helpers: a request-and-answer channel to the host over the
 * guest's serial line, lookups of the adapter's USB identity through /sys, a scan of this
 * process's descriptors for the library's open USB serial device, a capture of standard error that
 * waits for the library's trace to settle, and a forked process under another user's ids. Ask is
 * the one path to the host. RestoreFirstAdapter, called from AdapterTest::SetUp, uses it to bring
 * back the boot-time adapter before each test. HostLine opens the line on first use and keeps it
 * for the life of the process.
 */
#include "guest_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "rs232.h"

namespace korvel::usb {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHostLine = "/dev/ttyS1";
constexpr unsigned kUsbSerialMajor = 188;  // ttyUSB0, ttyUSB1, ...

int HostLine() {
    // Opened on the first call only; if the open throws, the static is left uninitialized, so the
    // next call tries again.
    static const int fd = [] {
        const int opened = ::open(kHostLine, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            throw std::runtime_error(std::string("cannot open the host's line ") + kHostLine);
        }
        termios tio{};
        tcgetattr(opened, &tio);
        // Raw mode, so requests and answers pass byte for byte, with no echo, line editing or
        // CR/NL translation by the guest's tty layer.
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        tcsetattr(opened, TCSANOW, &tio);
        return opened;
    }();
    return fd;
}

// The USB device's folder behind a tty: the nearest one up with a vendor id.
fs::path UsbDevice(const std::string& tty) {
    std::error_code error;
    // Resolves the /sys/class/tty link to the real device folder; a missing tty sets `error`, the
    // loop is skipped and the result is empty.
    fs::path dir = fs::canonical("/sys/class/tty/" + tty + "/device", error);
    // Walks up until only the root is left. An interface folder has no idVendor, but the USB
    // device folder above it does.
    for (; !error && dir.has_relative_path(); dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor")) {
            return dir;
        }
    }
    return {};
}

}  // namespace

std::string Ask(const std::string& request) {
    const int fd = HostLine();
    const std::string line = request + "\n";
    // A short write throws just like a failed one.
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("cannot write to the host: " + request);
    }
    std::string answer;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // The 60 s limit applies to each byte, not to the whole answer.
        if (poll(&wait, 1, 60000) <= 0) {
            throw std::runtime_error("no answer from the host to: " + request);
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            continue;
        }
        if (c == '\n') {
            break;
        }
        answer += c;
    }
    // Any answer not starting with "ok" is a refusal and carries the host's reason.
    if (answer.rfind("ok", 0) != 0) {
        throw std::runtime_error("the host refused \"" + request + "\": " + answer);
    }
    // Drops the "ok " prefix: "ok 4142" gives "4142", and a bare "ok" gives "".
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High nibble first, so 0x4a becomes "4a".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Reads two digits at a time, so an odd last digit is dropped ("abc" gives {0xab}); a non-hex
    // pair makes stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> Pattern(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The first 251 values count up from 0 to 250. After that every value skips one: i=251
        // gives 252 and i=255 gives 0.
        bytes[i] = static_cast<std::uint8_t>((i + i / 251) % 256);
    }
    return bytes;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Asks once more after the deadline, so a condition that turns true right at the limit
            // still counts.
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string SerialNumber(const std::string& tty) {
    const fs::path device = UsbDevice(tty);
    std::ifstream file(device / "serial");
    std::string serial;
    std::getline(file, serial);
    // When no USB device was found, the path is just "serial" relative to the working directory,
    // so whatever that read gave is dropped.
    return device.empty() ? std::string() : serial;
}

std::string UsbPlace(const std::string& tty) {
    // The device folder's name, such as "1-2" for socket 2; an empty path gives "".
    return UsbDevice(tty).filename().string();
}

bool WaitForAdapter(const std::string& serial) {
    return WaitUntil([&] {
        struct stat node {};
        // The /dev node is checked too, because the tests open kAdapter by path and not through
        // /sys.
        return !UsbPlace("ttyUSB0").empty() && SerialNumber("ttyUSB0") == serial &&
               stat(kAdapter, &node) == 0;
    });
}

void RestoreFirstAdapter() {
    // Nothing to do when ttyUSB0 is the first serial in socket kSocket and there is no second tty.
    if (UsbPlace("ttyUSB0") == std::string("1-") + kSocket &&
        SerialNumber("ttyUSB0") == kFirstSerial && UsbPlace("ttyUSB1").empty()) {
        return;
    }
    // Unplugs both ids the tests use; the host refuses one that is not plugged in, and that
    // refusal is expected.
    for (const char* id : {"usb0", "other"}) {
        try {
            Ask(std::string("unplug ") + id);
        } catch (const std::runtime_error&) {
            // not plugged in
        }
    }
    // Waits for the old tty to go before plugging, so WaitForAdapter cannot match the adapter
    // being removed.
    WaitUntil([] { return UsbPlace("ttyUSB0").empty(); });
    Ask(std::string("plug ") + kDeviceId + " " + kChardev + " " + kSocket + " " + kFirstSerial);
    if (!WaitForAdapter(kFirstSerial)) {
        throw std::runtime_error("the first adapter did not come back");
    }
    Ask(std::string("clear ") + kChardev);
}

int LibraryDescriptor() {
    std::error_code error;
    // On an iteration error the loop sees no entries and -1 is returned. Only the first matching
    // descriptor is reported.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat open {};
        if (fstat(fd, &open) == 0 && S_ISCHR(open.st_mode) &&
            major(open.st_rdev) == kUsbSerialMajor) {
            return fd;
        }
    }
    return -1;
}

std::vector<std::uint8_t> ReceiveCom1(std::size_t count, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> bytes;
    WaitUntil(
        [&] {
            // Stops at a negative READBYTE or once `count` bytes are in, so any later bytes stay
            // unread for the next call.
            for (int byte = READBYTE(1); byte >= 0 && bytes.size() < count; byte = READBYTE(1)) {
                bytes.push_back(static_cast<std::uint8_t>(byte));
            }
            return bytes.size() >= count;
        },
        limit);
    // After a timeout this holds fewer than `count` bytes, and the caller's comparison shows that.
    return bytes;
}

void AdapterTest::SetUp() {
    // Cleared before the adapter is restored, so each test sets its own COM1 path and trace.
    unsetenv("RS232_COM1");
    unsetenv("RS232_TRACE");
    RestoreFirstAdapter();
}

void AdapterTest::TearDown() {
    for (std::int16_t port = 1; port <= 7; ++port) {
        CLOSECOM(port);
    }
}

std::int16_t OpenCom1(std::int32_t baud, std::int16_t parity, std::int16_t dataBits,
                      std::int16_t stopBits) {
    return OPENCOM(1, baud, parity, dataBits, stopBits, 100, 10000);
}

std::pair<std::int16_t, std::string> Com1Failure() {
    char detail[256];
    const std::int16_t code = OPENFAILURE(1, detail, sizeof detail);
    return {code, detail};
}

StderrCapture::StderrCapture() {
    // Flushed first, so text already buffered goes to the old target and not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/korvel-stderr-XXXXXX";
    file_ = mkstemp(name);
    // The name is removed at once, so the file lives only through the descriptor.
    unlink(name);
    // Kept so the destructor can put standard error back.
    saved_ = dup(STDERR_FILENO);
    dup2(file_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    // Flushes buffered text into the file before standard error is switched back.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(file_);
}

std::string StderrCapture::Text() const {
    std::fflush(stderr);
    // The library writes its lines on a thread of its own: what it has queued is in once the
    // file stops growing for a moment.
    const auto size = [this] {
        struct stat status {};
        fstat(file_, &status);
        return status.st_size;
    };
    // Keeps sleeping until two sizes taken 100 ms apart match. For sizes 0, 120, 120 it returns
    // after the second sleep.
    for (off_t before = -1; before != size();) {
        before = size();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        // pread leaves the file offset alone. That offset is shared with standard error, which is
        // still writing through it.
        const ssize_t count = pread(file_, buffer, sizeof buffer, at);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
}

OtherUser::OtherUser(uid_t uid, gid_t gid, std::vector<gid_t> groups,
                     const std::function<std::string()>& body, bool stay) {
    int report[2];
    if (pipe(report) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        close(report[0]);
        // The child is killed if the test process dies, so it cannot stay running under the other
        // user.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::string text;
        // Groups first, then gid, then uid: once the uid changes, the process may no longer change
        // its groups or gid.
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            text = "cannot become the other user";
        } else {
            text = body();
        }
        // The newline ends the single line the parent reads.
        text += '\n';
        (void)!write(report[1], text.data(), text.size());
        if (stay) {
            for (;;) {
                pause();  // until killed
            }
        }
        _exit(0);
    }
    close(report[1]);
    char c = 0;
    // Reads up to the newline, or to end of file if the child ended without writing.
    while (read(report[0], &c, 1) == 1 && c != '\n') {
        report_ += c;
    }
    close(report[0]);
    // Without `stay` the child is reaped here; with it the pid is kept for Kill.
    if (!stay) {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

OtherUser::~OtherUser() {
    Kill();
}

void OtherUser::Kill() {
    // pid_ is -1 once reaped, so repeated calls and the destructor do nothing.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace korvel::usb

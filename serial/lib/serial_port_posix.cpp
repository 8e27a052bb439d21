#include "serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "device_identity_posix.h"
#include "device_kind_posix.h"
#include "device_owner_posix.h"
#include "retry_posix.h"
#include "termios_settings.h"

namespace korvel::serial {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSysfs = "/sys";

OpenReason ReasonOfOpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return OpenReason::kNoDevice;
        case EACCES:
        case EPERM:
            return OpenReason::kPermission;
        case EBUSY:
            return OpenReason::kHeld;
        default:
            return OpenReason::kOther;
    }
}

OpenFailure Failed(OpenReason reason, std::string_view what) {
    return OpenFailure::System(reason, {what, platform::LastSystemError()});
}

std::chrono::milliseconds Left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Why the device at `found` is no serial port of ours, or empty when it may be one.
std::string_view Refusal(const struct stat& found) {
    if (!S_ISCHR(found.st_mode)) {
        return "not a character device";
    }
    const DeviceNumber device{major(found.st_rdev), minor(found.st_rdev)};
    if (IsConsole(device) || IsKernelConsole(device)) {
        return "a console, not a serial port";
    }
    // Opened raw, the terminal the program was started from would swallow what its user types.
    if (OwnControllingTerminal() == device) {
        return "the program's own terminal, not a serial port";
    }
    return {};
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, const LineSettings& settings,
                                             const Check& check, OpenFailure& failure) {
    struct stat found {};
    if (stat(path.c_str(), &found) != 0) {
        failure = Failed(ReasonOfOpenError(errno), "open");
        return nullptr;
    }
    if (const std::string_view refusal = Refusal(found); !refusal.empty()) {
        failure = OpenFailure::Finding(OpenReason::kNotSerial, refusal);
        return nullptr;
    }
    DeviceIdentity identity =
        IdentifyCharDevice({major(found.st_rdev), minor(found.st_rdev)}, kSysfs);
    if (!check(identity)) {
        failure = OpenFailure::Finding(OpenReason::kNoDevice,
                                       "another device has taken the name of the one opened");
        return nullptr;
    }
    platform::UniqueFd fd(platform::RetryOnEintr(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd) {
        failure = Failed(ReasonOfOpenError(errno), "open");
        failure.detail = failure.reason == OpenReason::kPermission ? GroupName(found)
                         : failure.reason == OpenReason::kHeld     ? HolderName(found)
                                                                   : std::string();
        return nullptr;
    }
    struct stat opened {};
    if (fstat(fd.Get(), &opened) != 0 || opened.st_rdev != found.st_rdev) {
        // The name was given to another device between the look and the open.
        failure = OpenFailure::Finding(OpenReason::kNoDevice,
                                       "another device has taken the name of the one opened");
        return nullptr;
    }
    if (platform::RetryOnEintr([&] { return flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        failure = Failed(errno == EWOULDBLOCK ? OpenReason::kHeld : OpenReason::kOther, "flock");
        if (failure.reason == OpenReason::kHeld) {
            failure.detail = HolderName(found);
        }
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(fd.Get(), &saved) != 0) {
        failure = Failed(OpenReason::kNotSerial, "tcgetattr");
        return nullptr;
    }
    // From here on the port gives the device its own settings back, whatever fails next.
    auto port = std::make_unique<PosixSerialPort>(std::move(fd), std::move(identity), saved);
    if (!port->Start(settings, failure)) {
        return nullptr;
    }
    return port;
}

bool PosixSerialPort::Start(const LineSettings& settings, OpenFailure& failure) {
    termios tio = saved_;
    if (!ApplyLineSettings(settings, tio)) {
        failure = OpenFailure::Finding(OpenReason::kSettings, "the system has no such baud rate");
        return false;
    }
    if (platform::RetryOnEintr([&] { return tcsetattr(fd_.Get(), TCSANOW, &tio); }) != 0) {
        failure = Failed(errno == EINVAL ? OpenReason::kSettings : OpenReason::kOther, "tcsetattr");
        return false;
    }
    // tcsetattr succeeds when the driver took any of the settings; what it held is read back.
    // Not on a pseudo-terminal, which has no line: it keeps 8 data bits and no parity whatever
    // it is asked.
    if (!Identity().pseudoTerminal) {
        termios held{};
        if (tcgetattr(fd_.Get(), &held) != 0) {
            failure = Failed(OpenReason::kOther, "tcgetattr");
            return false;
        }
        if (const std::string_view refused = RefusedSetting(tio, held); !refused.empty()) {
            failure = OpenFailure::Finding(OpenReason::kSettings, refused);
            return false;
        }
    }
    exclusive_ = !Identity().pseudoTerminal && ioctl(fd_.Get(), TIOCEXCL) == 0;
    return true;
}

PosixSerialPort::~PosixSerialPort() {
    if (!fd_ || lost_) {
        return;  // a device that went away was closed then
    }
    // The settings go back once the bytes have gone out or been dropped (Flush), so nothing
    // sent is changed under way; closing then drops the flock.
    platform::RetryOnEintr([&] { return tcsetattr(fd_.Get(), TCSANOW, &saved_); });
    if (exclusive_) {
        ioctl(fd_.Get(), TIOCNXCL);
    }
}

void PosixSerialPort::SetLine(LineChange change) {
    if (!fd_ || lost_) {
        return;
    }
    int line = change.line == ModemLine::kDtr ? TIOCM_DTR : TIOCM_RTS;
    // A pseudo-terminal answers ENOTTY or EINVAL: it has no such line, which is no fault. No
    // other failure has anyone to be reported to.
    ioctl(fd_.Get(), change.on ? TIOCMBIS : TIOCMBIC, &line);
}

void PosixSerialPort::Flush(SendQueue& queue, std::chrono::milliseconds grace) {
    const auto deadline = Clock::now() + grace;
    while (!lost_ && WriteQueued(queue) == Written::kBlocked && Left(deadline).count() > 0) {
        pollfd wait{fd_.Get(), POLLOUT, 0};
        if (platform::RetryOnEintr(
                [&] { return poll(&wait, 1, static_cast<int>(Left(deadline).count())); }) < 0) {
            break;
        }
        if ((wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            break;
        }
    }
    // What the system still holds goes out within the same grace or is dropped: the close
    // below would otherwise wait for it (a serial driver waits up to 30 s for a stalled line).
    int waiting = 0;
    while (!lost_ && ioctl(fd_.Get(), TIOCOUTQ, &waiting) == 0 && waiting > 0 &&
           Left(deadline).count() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!lost_ && waiting > 0) {
        tcflush(fd_.Get(), TCOFLUSH);
    }
    for (const LineChange& change : queue.DropBytes()) {
        SetLine(change);
    }
}

}  // namespace korvel::serial

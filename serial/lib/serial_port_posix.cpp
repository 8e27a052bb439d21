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

#include "retry_posix.h"
#include "termios_settings.h"

namespace korvel::serial {

namespace {

using Clock = std::chrono::steady_clock;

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

// The pseudo-terminal slaves: the Unix 98 kind (/dev/pts/N) and the old BSD kind.
bool IsPseudoTerminal(unsigned major) {
    return (major >= 136 && major <= 143) || major == 3;
}

DeviceIdentity IdentityOf(dev_t device) {
    return {IsPseudoTerminal(major(device)),
            "char " + std::to_string(major(device)) + ":" + std::to_string(minor(device))};
}

std::chrono::milliseconds Left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, const LineSettings& settings,
                                             const Check& check, OpenFailure& failure) {
    struct stat found {};
    if (stat(path.c_str(), &found) != 0) {
        failure = Failed(ReasonOfOpenError(errno), "open");
        return nullptr;
    }
    DeviceIdentity identity = IdentityOf(found.st_rdev);
    if (!check(identity)) {
        failure = OpenFailure::Finding(OpenReason::kNoDevice,
                                       "another device has taken the name of the one opened");
        return nullptr;
    }
    platform::UniqueFd fd(platform::RetryOnEintr(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd) {
        failure = Failed(ReasonOfOpenError(errno), "open");
        return nullptr;
    }
    struct stat opened {};
    if (fstat(fd.Get(), &opened) != 0 || opened.st_rdev != found.st_rdev) {
        // The name was given to another device between the look and the open.
        failure = OpenFailure::Finding(OpenReason::kNoDevice,
                                       "another device has taken the name of the one opened");
        return nullptr;
    }
    // flock keeps out every program that asks for it, root included; TIOCEXCL keeps out those
    // that do not, except root.
    if (platform::RetryOnEintr([&] { return flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        failure = Failed(errno == EWOULDBLOCK ? OpenReason::kHeld : OpenReason::kOther, "flock");
        return nullptr;
    }
    termios tio{};
    if (tcgetattr(fd.Get(), &tio) != 0) {
        failure = Failed(OpenReason::kNotSerial, "tcgetattr");
        return nullptr;
    }
    if (!ApplyLineSettings(settings, tio)) {
        failure = OpenFailure::Finding(OpenReason::kSettings, "the system has no such baud rate");
        return nullptr;
    }
    if (platform::RetryOnEintr([&] { return tcsetattr(fd.Get(), TCSANOW, &tio); }) != 0) {
        failure =
            Failed(errno == EINVAL ? OpenReason::kSettings : OpenReason::kOther, "tcsetattr");
        return nullptr;
    }
    const bool exclusive = ioctl(fd.Get(), TIOCEXCL) == 0;
    auto port = std::make_unique<PosixSerialPort>(std::move(fd), std::move(identity), exclusive);
    return port;
}

PosixSerialPort::~PosixSerialPort() {
    if (fd_ && exclusive_ && !lost_) {
        ioctl(fd_.Get(), TIOCNXCL);
    }
    // Closing also drops the flock.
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
        if (poll(&wait, 1, static_cast<int>(Left(deadline).count())) < 0 && errno != EINTR) {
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

#include "serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "termios_settings.h"

namespace korvel::serial {

namespace {

constexpr std::chrono::milliseconds kSendWait{2000};

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, const LineSettings& settings,
                                             ReceiveBuffer& buffer, std::string& error) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        error = SystemError("open");
        return nullptr;
    }
    auto port = std::make_unique<PosixSerialPort>(std::move(fd));
    if (!port->Start(settings, buffer, error)) {
        return nullptr;
    }
    return port;
}

bool PosixSerialPort::Start(const LineSettings& settings, ReceiveBuffer& buffer,
                            std::string& error) {
    // flock keeps out every program that asks for it, root included; TIOCEXCL keeps out those
    // that do not, except root.
    if (flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? std::string("the device is in use by another program")
                                     : SystemError("flock");
        return false;
    }
    termios tio{};
    if (tcgetattr(fd_.Get(), &tio) != 0) {
        error = SystemError("not a serial device");
        return false;
    }
    exclusive_ = ioctl(fd_.Get(), TIOCEXCL) == 0;
    if (!ApplyLineSettings(settings, tio)) {
        error = "baud rate " + std::to_string(settings.baud) + " is not supported";
        return false;
    }
    if (tcsetattr(fd_.Get(), TCSANOW, &tio) != 0) {
        error = SystemError("tcsetattr");
        return false;
    }
    try {
        reader_ = std::make_unique<PortReader>(fd_.Get(), buffer, [this] {
            std::lock_guard lock(mutex_);
            CloseLocked();
        });
    } catch (const std::system_error& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

PosixSerialPort::~PosixSerialPort() {
    reader_.reset();
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void PosixSerialPort::CloseLocked() {
    if (fd_ && exclusive_) {
        ioctl(fd_.Get(), TIOCNXCL);
    }
    fd_.Reset();  // also drops the flock
}

bool PosixSerialPort::Send(std::uint8_t byte) {
    using Clock = std::chrono::steady_clock;
    std::lock_guard lock(mutex_);
    const auto deadline = Clock::now() + kSendWait;
    while (fd_) {
        const ssize_t written = write(fd_.Get(), &byte, 1);
        if (written == 1) {
            return true;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd wait{fd_.Get(), POLLOUT, 0};
        if (poll(&wait, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            return false;
        }
        if ((wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return false;  // gone: the reader closes it
        }
    }
    return false;
}

void PosixSerialPort::SetDtr(bool on) {
    SetLine(TIOCM_DTR, on);
}

void PosixSerialPort::SetRts(bool on) {
    SetLine(TIOCM_RTS, on);
}

void PosixSerialPort::SetLine(int line, bool on) {
    std::lock_guard lock(mutex_);
    if (fd_) {
        // A pseudo-terminal answers ENOTTY or EINVAL: it has no such line, which is no fault. No
        // other failure has anyone to be reported to.
        ioctl(fd_.Get(), on ? TIOCMBIS : TIOCMBIC, &line);
    }
}

}  // namespace korvel::serial

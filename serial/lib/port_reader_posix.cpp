#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "port_reader_posix.h"
#include "reader_run.h"

namespace korvel::serial {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
// While the buffer cannot grow, the bytes already read are kept and retried this often; the
// device meanwhile waits in the kernel's own buffer.
constexpr int kRetryMs = 100;

// How far below the program's priority the reader thread runs. On a busy machine the program's
// window then gets the processor first, and the bytes wait meanwhile in the kernel's queue,
// which holds seconds of a serial line; the thread still gets a tenth of a processor or so
// against a busy program of normal priority, far more than any serial line needs.
constexpr int kReaderNiceStep = 10;
constexpr int kLowestNice = 19;

void LowerThisThreadsPriority() {
#ifdef __linux__
    // On Linux the nice value belongs to each thread, named by its thread id.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (nice == -1 && errno != 0) {
        return;  // the thread keeps the program's priority, which only costs the window a little
    }
    setpriority(PRIO_PROCESS, self, std::min(nice + kReaderNiceStep, kLowestNice));
#endif
}

// A full pipe already holds a wake-up, so a write that finds no room has nothing to add.
void Signal(int pipe) {
    const char wake = 1;
    while (write(pipe, &wake, 1) < 0 && errno == EINTR) {
    }
}
}  // namespace

PortReader::PortReader(int fd, ReceiveBuffer& buffer, std::function<void()> onLost)
    : fd_(fd), buffer_(buffer), onLost_(std::move(onLost)), chunk_(kChunkSize) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "wake-up pipe");
    }
    wakeRead_ = platform::UniqueFd(pipeEnds[0]);
    wakeWrite_ = platform::UniqueFd(pipeEnds[1]);
    buffer_.SetWake([this] { Signal(wakeWrite_.Get()); });
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        buffer_.SetWake({});
        throw;
    }
}

PortReader::~PortReader() {
    stop_.store(true, std::memory_order_release);
    Signal(wakeWrite_.Get());
    thread_.join();
    buffer_.SetWake({});
}

void PortReader::Run() {
    LowerThisThreadsPriority();
    RunReader([this] { return Loop(); }, onLost_, lost_);
}

bool PortReader::Loop() {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
    for (;;) {
        if (held_ > 0) {
            if (poll(&waits[1], 1, kRetryMs) > 0 && !TakeWake()) {
                return false;
            }
            if (Store() == Stored::NoMemory) {
                continue;
            }
        }
        // While the buffer is full the device is not asked for input; poll reports its hang-up
        // or fault all the same.
        const bool full = buffer_.Full();
        waits[0].events = full ? 0 : POLLIN;
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return true;
        }
        if (waits[1].revents != 0 && !TakeWake()) {
            return false;
        }
        if (waits[0].revents == 0) {
            continue;
        }
        // A device that hangs up while the buffer is full still gives what the kernel holds, a
        // few kilobytes: taken past the mark rather than lost.
        const Drain drain = ReadAll(full);
        if (drain == Drain::Lost) {
            return true;
        }
        // A hang-up or fault with nothing left to read would wake the poll at once forever.
        if (drain == Drain::Empty && (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return true;
        }
    }
}

bool PortReader::TakeWake() {
    char bytes[64];
    for (;;) {
        const ssize_t count = read(wakeRead_.Get(), bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
    }
    return !stop_.load(std::memory_order_acquire);
}

PortReader::Drain PortReader::ReadAll(bool pastFull) {
    for (;;) {
        const ssize_t count = read(fd_, chunk_.data(), chunk_.size());
        if (count > 0) {
            held_ = static_cast<std::size_t>(count);
            const Stored stored = Store();
            if (stored == Stored::NoMemory) {
                return Drain::Held;
            }
            if (stored == Stored::Full && !pastFull) {
                return Drain::Full;
            }
        } else if (count == 0) {
            return Drain::Lost;  // a tty reads end of file only after a hang-up
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Drain::Empty;
        } else if (errno != EINTR) {
            return Drain::Lost;  // EIO: the device went away
        }
    }
}

PortReader::Stored PortReader::Store() {
    bool room = false;
    try {
        room = buffer_.Append(chunk_.data(), held_);
    } catch (const std::bad_alloc&) {
        return Stored::NoMemory;
    }
    held_ = 0;
    return room ? Stored::Yes : Stored::Full;
}

}  // namespace korvel::serial

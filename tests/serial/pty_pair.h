#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvel::serial::test {

// A pseudo-terminal pair standing in for a serial cable: the library opens the slave by its path,
// the test plays the device on the master.
class PtyPair {
public:
    PtyPair() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        path_ = ttyname(slave_);
        // The device side never blocks, so a failing library cannot hang a test.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        ReleaseSlave();
        if (master_ >= 0) {
            close(master_);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return path_; }
    // The test's own descriptor of the slave, for reading back its settings.
    int Slave() const { return slave_; }
    // The device side (non-blocking), for a test that plays the device itself.
    int Master() const { return master_; }

    // The device sends.
    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t count =
                WriteSome({bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end()}, 2000);
            if (count == 0) {
                throw std::runtime_error("the pty master takes no more bytes");
            }
            done += count;
        }
    }

    // The device sends as much of `bytes` as the line takes within `timeoutMs`; how much that was.
    std::size_t WriteSome(const std::vector<std::uint8_t>& bytes, int timeoutMs) const {
        pollfd wait{master_, POLLOUT, 0};
        if (poll(&wait, 1, timeoutMs) <= 0) {
            return 0;
        }
        const ssize_t count = write(master_, bytes.data(), bytes.size());
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }

    // The device receives: up to `count` bytes, waiting at most `timeoutMs` for each.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs = 2000) const {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        while (bytes.size() < count) {
            pollfd wait{master_, POLLIN, 0};
            if (poll(&wait, 1, timeoutMs) <= 0) {
                break;
            }
            const ssize_t got = read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // The device receives until the byte `last` has come (the last byte of what it returns),
    // waiting at most `timeoutMs` for each piece. For a test that cannot know how many bytes come
    // before it.
    std::vector<std::uint8_t> ReadThrough(std::uint8_t last, int timeoutMs) const {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        while (bytes.empty() || bytes.back() != last) {
            pollfd wait{master_, POLLIN, 0};
            if (poll(&wait, 1, timeoutMs) <= 0) {
                break;
            }
            const ssize_t got = read(master_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // Waits up to `timeoutMs` until the slave holds no unread input, that is, until the library
    // has taken every byte the device sent. False when bytes are still waiting.
    bool WaitDrained(int timeoutMs = 2000) const {
        for (int waited = 0;; waited += 5) {
            int waiting = 0;
            if (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0) {
                return waiting == 0;
            }
            if (waited >= timeoutMs) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The device stops reading: the test's own descriptor of the slave fills the line towards
    // the device until it takes no more, so that the library's writes find no room either. How
    // many filler bytes that took; the device reads them first when it reads again.
    std::size_t StopReading(std::uint8_t filler) const {
        const int flags = fcntl(slave_, F_GETFL);
        fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
        const std::vector<std::uint8_t> bytes(4096, filler);
        std::size_t total = 0;
        for (int refused = 0; refused < 10;) {
            pollfd wait{slave_, POLLOUT, 0};
            const ssize_t count =
                poll(&wait, 1, 100) > 0 ? write(slave_, bytes.data(), bytes.size()) : -1;
            if (count > 0) {
                total += static_cast<std::size_t>(count);
                refused = 0;
            } else {
                ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        fcntl(slave_, F_SETFL, flags);
        return total;
    }

    // The test lets go of its own descriptor of the slave, so that only the library holds it, as
    // with a real device.
    void ReleaseSlave() {
        if (slave_ >= 0) {
            close(slave_);
            slave_ = -1;
        }
    }

    // The cable is pulled: the device side goes away.
    void Unplug() {
        close(master_);
        master_ = -1;
    }

    // True when another descriptor can take the device's lock, that is, nobody holds it.
    bool DeviceFree() const {
        const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Holds what this process writes to its standard error stream, from construction until Take,
// in a file of its own: the library's trace and its failure lines.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        if (file_ == nullptr || saved_ < 0) {
            throw std::runtime_error("cannot capture the standard error stream");
        }
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // What was written, one entry per line; the stream is the test's again. The library writes
    // its lines on a thread of its own, so this first waits until nothing more comes for a
    // moment.
    std::vector<std::string> Take() {
        const auto size = [this] {
            struct stat status {};
            fstat(fileno(file_), &status);
            return status.st_size;
        };
        for (off_t before = -1; before != size();) {
            before = size();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Restore();
        std::vector<std::string> lines;
        std::rewind(file_);
        std::string line;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        return lines;
    }

private:
    void Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_;
    int saved_;
};

// The index in `lines` of the first line at or after `from` that contains `text`, or -1.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Entries of a /proc/self folder: threads (task) or open descriptors (fd), to show that a closed
// port leaves neither behind.
inline int CountEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

inline int ThreadCount() {
    return CountEntries("/proc/self/task");
}

// The thread count before a test opens anything. ThreadSanitizer's runtime starts a helper
// thread of its own at the first thread creation; one short thread first gets that out of the way.
inline int BaselineThreadCount() {
    std::thread([] {}).join();
    return ThreadCount();
}
// Minus the descriptor of the listing itself.
inline int DescriptorCount() {
    return CountEntries("/proc/self/fd") - 1;
}

// How many descriptors of this process are open on the device `path`, also after the device
// node is gone.
inline int DescriptorsOn(const std::string& path) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[256];
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0) {
            const std::string name(target, static_cast<std::size_t>(length));
            count += name == path || name == path + " (deleted)";
        }
    }
    closedir(dir);
    return count;
}

}  // namespace korvel::serial::test

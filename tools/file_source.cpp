#include "file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::device {

FileSource::~FileSource() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string FileSource::Open(const std::string& path, bool repeat) {
    path_ = path;
    repeat_ = repeat;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    return {};
}

std::ptrdiff_t FileSource::Read(std::span<char> buffer) {
    for (bool rewound = false;;) {
        const ssize_t n = read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            readSomething_ = true;
            return n;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = "cannot read " + path_ + ": " + std::strerror(errno);
            return -1;
        }
        if (!repeat_ || !readSomething_ || rewound) {
            return 0;
        }
        if (lseek(fd_, 0, SEEK_SET) != 0) {
            error_ = "cannot start " + path_ + " again: " + std::strerror(errno);
            return -1;
        }
        rewound = true;
    }
}

std::string FileSource::Describe() const {
    return "sending the file " + path_ + (repeat_ ? ", over and over" : "");
}

}  // namespace korvel::device

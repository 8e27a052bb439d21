/*
 * Serves a file's bytes as a ByteSource, once or repeated from the start after each end of file.
 * Open records the path and mode before opening the file read-only, so Describe can name the file
 * even when opening failed. Read hands back chunks and keeps a failure text for Error.
 */
#include "file_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "retry_posix.h"

namespace korvel::device {

platform::SystemError FileSource::Open(const std::string& path, bool repeat) {
    path_ = path;
    repeat_ = repeat;
    fd_ = platform::UniqueFd(
        platform::RetryOnEintr([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (!fd_) {
        return {"cannot open the file", platform::LastSystemError()};
    }
    return {};
}

std::ptrdiff_t FileSource::Read(std::span<char> buffer) {
    for (bool rewound = false;;) {
        const ssize_t n =
            platform::RetryOnEintr([&] { return read(fd_.Get(), buffer.data(), buffer.size()); });
        if (n > 0) {
            readSomething_ = true;
            return n;
        }
        if (n < 0) {
            error_ = "cannot read " + path_ + ": " + std::strerror(errno);
            return -1;
        }
        // Ends the stream when not repeating, when the file never gave a byte, or when a read
        // straight after a rewind found nothing.
        if (!repeat_ || !readSomething_ || rewound) {
            return 0;
        }
        if (lseek(fd_.Get(), 0, SEEK_SET) != 0) {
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

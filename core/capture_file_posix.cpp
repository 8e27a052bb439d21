#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture_file.h"
#include "retry_posix.h"
#include "unique_fd_posix.h"

namespace korvel::core {

using platform::LastSystemError;
using platform::RetryOnEintr;
using platform::SystemError;

struct CaptureFile::Handle {
    platform::UniqueFd fd;
};

namespace {

bool IsSymbolicLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Writes every byte, going on after partial writes and interrupted calls.
SystemError WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            RetryOnEintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (written < 0) {
            return {"write", LastSystemError()};
        }
        if (written == 0) {
            return {"write", std::make_error_code(std::errc::io_error)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

CaptureFile::CaptureFile() = default;
CaptureFile::~CaptureFile() = default;

SystemError CaptureFile::Open(const std::string& path) {
    handle_.reset();
    // O_NONBLOCK: opening a FIFO without a reader fails at once (ENXIO) instead of waiting for
    // one. O_NOFOLLOW: a symbolic link as the last part of the name fails (ELOOP), a dangling one
    // included, before anything is created.
    platform::UniqueFd fd(RetryOnEintr([&] {
        return ::open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    }));
    if (!fd) {
        const std::error_code code = LastSystemError();
        if (code == std::errc::no_such_device_or_address) {
            // A FIFO without a reader, a socket, or a device whose device is gone.
            return {"open", CaptureRefusal::kNotRegularFile};
        }
        if (code == std::errc::too_many_symbolic_link_levels && IsSymbolicLink(path)) {
            return {"open", CaptureRefusal::kSymbolicLink};
        }
        return {"open", code};
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) {
        return {"fstat", LastSystemError()};
    }
    if (!S_ISREG(status.st_mode)) {
        // A FIFO with a reader that may never read, or a device: writes could wait for good.
        return {"open", CaptureRefusal::kNotRegularFile};
    }
    // A regular file's writes wait for the disk only; back to the usual rule for them.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return {"fcntl", LastSystemError()};
    }
    handle_ = std::make_unique<Handle>(Handle{std::move(fd)});
    return {};
}

SystemError CaptureFile::AppendWhole(const Pieces& next) {
    const int fd = handle_->fd.Get();
    // The length before this record, to cut a partly written record off again.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return {"fstat", LastSystemError()};
    }
    SystemError error;
    for (std::string_view piece = next(); !piece.empty() && !error; piece = next()) {
        error = WriteAll(fd, piece);
    }
    if (!error && RetryOnEintr([&] { return ::fsync(fd); }) != 0 && errno != EINVAL &&
        errno != EROFS) {
        // EINVAL and EROFS only say that the file cannot be synchronised.
        error = {"fsync", LastSystemError()};
    }
    if (error) {
        // The record goes in whole or not at all. Nothing more can be done when the cut fails.
        [[maybe_unused]] const int ignored =
            RetryOnEintr([&] { return ::ftruncate(fd, before.st_size); });
    }
    return error;
}

}  // namespace korvel::core

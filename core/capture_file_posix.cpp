#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace korvel::core {
namespace {

// Writes every byte of the pieces, going on after partial writes and interrupted calls.
// Returns 0 on success, or the errno value of the failure.
int WriteAll(int fd, std::vector<iovec> pieces) {
    std::size_t first = 0;
    while (first < pieces.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t written = ::writev(fd, pieces.data() + first, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        auto left = static_cast<std::size_t>(written);
        while (first < pieces.size() && left >= pieces[first].iov_len) {
            left -= pieces[first].iov_len;
            ++first;
        }
        if (left > 0) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    return 0;
}

}  // namespace

std::string CaptureFile::Open(const std::string& path) {
    Close();
    handle_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return handle_ < 0 ? std::strerror(errno) : std::string();
}

std::string CaptureFile::AppendWhole(std::vector<std::string_view> pieces) {
    const int fd = static_cast<int>(handle_);
    // The length before this record, to cut a partly written record off again.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        return std::strerror(errno);
    }
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        // writev only reads from the buffers; the cast is what its C signature needs.
        vectors.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
    }
    int error = WriteAll(fd, std::move(vectors));
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        // EINVAL and EROFS only say that the file (a device, say) cannot be synchronised.
        error = errno;
    }
    if (error == 0) {
        return {};
    }
    // The record goes in whole or not at all. A file that cannot be cut (a device) has nothing
    // of the record to cut anyway, so the result of this call does not matter.
    if (S_ISREG(before.st_mode)) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
    }
    return std::strerror(error);
}

void CaptureFile::Close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = kClosed;
    }
}

}  // namespace korvel::core

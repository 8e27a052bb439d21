#include "capture_log.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace korvel::core {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

void AppendTwoDigits(std::string& out, int value) {
    value = std::clamp(value, 0, 99);
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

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

iovec Piece(std::string_view bytes) {
    // writev only reads from the buffers; the cast is what its C signature needs.
    return iovec{const_cast<char*>(bytes.data()), bytes.size()};
}

}  // namespace

TimeOfDay SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::string CaptureHeader(TimeOfDay time) {
    std::string header = "Z\xE1pis : ";  // "Zápis : " in Windows-1250
    AppendTwoDigits(header, time.hours);
    header += ':';
    AppendTwoDigits(header, time.minutes);
    header += ':';
    AppendTwoDigits(header, time.seconds);
    header += kLineBreak;
    return header;
}

SaveResult CaptureLog::SaveCapture(const DisplayStore& display) {
    const std::string header = CaptureHeader(clock_.Now());
    CloseChannel();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return {false, "Soubor " + path_ + " nelze otevřít: " + std::strerror(errno)};
    }
    auto fail = [this](int error) {
        CloseChannel();
        return SaveResult{false, "Do souboru " + path_ + " nelze zapsat: " + std::strerror(error)};
    };

    // The length before this record, to cut a partly written record off again.
    struct stat before {};
    if (::fstat(fd_, &before) != 0) {
        return fail(errno);
    }
    std::vector<iovec> pieces;
    pieces.push_back(Piece(header));
    for (std::string_view span : display.Spans()) {
        pieces.push_back(Piece(span));
    }
    pieces.push_back(Piece(kLineBreak));

    int error = WriteAll(fd_, std::move(pieces));
    if (error == 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        // EINVAL and EROFS only say that the file (a device, say) cannot be synchronised.
        error = errno;
    }
    if (error != 0) {
        // The record goes in whole or not at all. A file that cannot be cut (a device) has
        // nothing of the record to cut anyway, so the result of this call does not matter.
        if (S_ISREG(before.st_mode)) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd_, before.st_size);
        }
        return fail(error);
    }
    CloseChannel();
    return {};
}

void CaptureLog::CloseChannel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace korvel::core

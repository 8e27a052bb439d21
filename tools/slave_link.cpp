#include "slave_link.h"

#include <unistd.h>

#include <cerrno>

namespace korvel::device {

SlaveLink::~SlaveLink() {
    if (path_.empty()) {
        return;
    }
    // Leave the name alone if someone has put something else there meanwhile.
    char buffer[4096];
    const ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) {
        unlink(path_.c_str());
    }
}

platform::SystemError SlaveLink::Create(const std::string& target, const std::string& path) {
    if (symlink(target.c_str(), path.c_str()) != 0) {
        return {"cannot make the link", platform::LastSystemError()};
    }
    target_ = target;
    path_ = path;
    return {};
}

}  // namespace korvel::device

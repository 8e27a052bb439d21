#pragma once

#include <string>

#include "system_error.h"

namespace korvel::device {

// A symbolic link to the device under a name the caller chose, so scripts and tests can use a
// fixed path instead of reading /dev/pts/N. Removed when this object goes, if it still points
// at the device.
class SlaveLink final {
public:
    SlaveLink() = default;
    ~SlaveLink();
    SlaveLink(const SlaveLink&) = delete;
    SlaveLink& operator=(const SlaveLink&) = delete;

    // Never replaces an existing file. What failed, if anything.
    platform::SystemError Create(const std::string& target, const std::string& path);

private:
    std::string target_;
    std::string path_;
};

}  // namespace korvel::device

#pragma once

#include <string>

#include "byte_source.h"
#include "system_error.h"
#include "unique_fd_posix.h"

namespace korvel::device {

// The bytes of a file, once or over and over.
class FileSource final : public ByteSource {
public:
    FileSource() = default;

    // What failed, if anything.
    platform::SystemError Open(const std::string& path, bool repeat);

    std::ptrdiff_t Read(std::span<char> buffer) override;
    const std::string& Error() const override { return error_; }
    std::string Describe() const override;

private:
    platform::UniqueFd fd_;
    std::string path_;
    bool repeat_ = false;
    bool readSomething_ = false;  // an empty file repeated would never end
    std::string error_;
};

}  // namespace korvel::device

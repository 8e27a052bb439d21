#pragma once

#include <string>

#include "byte_source.h"

namespace korvel::device {

// The bytes of a file, once or over and over.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Returns "" or why the file cannot be read.
    std::string Open(const std::string& path, bool repeat);

    std::ptrdiff_t Read(std::span<char> buffer) override;
    const std::string& Error() const override { return error_; }
    std::string Describe() const override;

private:
    int fd_ = -1;
    std::string path_;
    bool repeat_ = false;
    bool readSomething_ = false;  // an empty file repeated would never end
    std::string error_;
};

}  // namespace korvel::device

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "system_error.h"

namespace korvel::core {

// Why the capture file would not open what stands under its name: appending there could hang
// the window or write somewhere the user did not mean.
enum class CaptureRefusal {
    kSymbolicLink = 1,  // a symbolic link (on Windows any link: a reparse point naming elsewhere)
    kNotRegularFile,    // a FIFO, a socket, a device, a folder
};
std::error_code make_error_code(CaptureRefusal refusal);

// The capture file as the system sees it: opened for appending, given one record, closed when the
// object goes. Each system has its own file for this, chosen by the build; the record's content
// and the messages for the user are CaptureLog's.
class CaptureFile {
public:
    // The record's bytes in order: each call gives the next piece, an empty piece ends the record.
    // A piece stays valid until the next call.
    using Pieces = std::function<std::string_view()>;

    CaptureFile();
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Opens `path` for appending, creating a regular file when nothing is there. Only a regular
    // file is accepted, and the check never waits: a FIFO without a reader (or with one that never
    // reads) would otherwise hold the window for good. A symbolic link under the name is refused
    // rather than followed, so whoever can write the folder cannot point the save at a file of
    // their choosing, or have it create one.
    platform::SystemError Open(const std::string& path);
    // Appends every piece in order and flushes them to the disk. On failure, cuts the file back
    // to its length before this call. Only after a successful Open.
    platform::SystemError AppendWhole(const Pieces& next);

private:
    struct Handle;  // the system's descriptor or handle, owned
    std::unique_ptr<Handle> handle_;
};

}  // namespace korvel::core

template <>
struct std::is_error_code_enum<korvel::core::CaptureRefusal> : std::true_type {};

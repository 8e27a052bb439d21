#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core {

// The capture file as the system sees it: opened for appending, given one record, closed. Each
// system has its own file for this, chosen by the build; the record's content and the messages
// for the user are CaptureLog's.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile() { Close(); }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Opens `path` for appending, creating it when missing. Empty on success, otherwise the
    // system's reason.
    std::string Open(const std::string& path);
    // Appends every byte of `pieces` in order and flushes them to the disk. On failure, cuts the
    // file back to its length before this call (when it is a plain file) and returns the
    // system's reason; empty on success.
    std::string AppendWhole(std::vector<std::string_view> pieces);
    void Close();
    bool IsOpen() const { return handle_ != kClosed; }

private:
    // A descriptor or a handle, by system; both use -1 for none.
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

}  // namespace korvel::core

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "capture_file.h"
#include "system_text_win.h"

namespace korvel::core {
namespace {

using platform::SystemText;
using platform::Widen;

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

}  // namespace

std::string CaptureFile::Open(const std::string& path) {
    Close();
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return SystemText(GetLastError());
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::string CaptureFile::AppendWhole(std::vector<std::string_view> pieces) {
    HANDLE file = AsHandle(handle_);
    // The length before this record, to cut a partly written record off again.
    LARGE_INTEGER before{};
    const bool plainFile = GetFileType(file) == FILE_TYPE_DISK;
    if (plainFile && (!GetFileSizeEx(file, &before) ||
                      !SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END))) {
        return SystemText(GetLastError());
    }
    DWORD error = ERROR_SUCCESS;
    for (std::string_view piece : pieces) {
        error = WriteAll(file, piece);
        if (error != ERROR_SUCCESS) {
            break;
        }
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) {
        // Only a file on a disk can be flushed; the others say so, which is no fault.
        error = GetLastError();
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE) {
            error = ERROR_SUCCESS;
        }
    }
    if (error == ERROR_SUCCESS) {
        return {};
    }
    // The record goes in whole or not at all.
    if (plainFile && SetFilePointerEx(file, before, nullptr, FILE_BEGIN)) {
        SetEndOfFile(file);
    }
    return SystemText(error);
}

void CaptureFile::Close() {
    if (handle_ != kClosed) {
        CloseHandle(AsHandle(handle_));
        handle_ = kClosed;
    }
}

}  // namespace korvel::core

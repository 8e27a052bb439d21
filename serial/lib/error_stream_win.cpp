#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "error_stream.h"

namespace korvel::serial {

bool WriteStandardError(std::string_view text, const std::atomic<bool>& /*stop*/) {
    // A program without a console (the window) has no such stream: the line is dropped.
    const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return false;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

ErrorStream& StandardErrorStream() {
    // Never destroyed: a write to a pipe cannot be given up on Windows, so its end could wait for
    // good under the system's loader lock. Its thread holds the library loaded while it runs,
    // so the library stays loaded once a line has been written.
    static ErrorStream* const stream = new ErrorStream(WriteStandardError);
    return *stream;
}

}  // namespace korvel::serial

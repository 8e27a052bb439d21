#pragma once

#include <string>
#include <string_view>
#include <system_error>

// A failed system call as a value: what was being done and the system's code. Functions return
// it (or std::error_code alone) and the text is made only where it is shown, so tests compare
// codes, not message texts.
namespace korvel::platform {

struct SystemError {
    std::string_view operation;  // "open", "write", ...: a literal, never freed
    std::error_code code;

    explicit operator bool() const { return static_cast<bool>(code); }
};

// The code of the last failed call on this thread: errno on POSIX, GetLastError on Windows.
std::error_code LastSystemError();

// The system's own words for `code`, in UTF-8, without a trailing line break or full stop.
std::string SystemErrorText(const std::error_code& code);

// "operation: the system's words", or "" when there is no error.
std::string Describe(const SystemError& error);

}  // namespace korvel::platform

#include "system_error.h"
#include "system_text_win.h"

namespace korvel::platform {

std::error_code LastSystemError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// Codes of the system category are the system's own (GetLastError); the system has the words
// for them. Others (errno values from the C library) have their category's words.
std::string SystemErrorText(const std::error_code& code) {
    if (code.category() == std::system_category()) {
        return SystemText(static_cast<DWORD>(code.value()));
    }
    return code.message();
}

}  // namespace korvel::platform

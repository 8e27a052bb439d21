/*
 * On POSIX the last error is errno in the generic category, and its words come from that
 * category's message.
 */
#include <cerrno>

#include "system_error.h"

namespace korvel::platform {

std::error_code LastSystemError() {
    return {errno, std::generic_category()};
}

std::string SystemErrorText(const std::error_code& code) {
    return code.message();
}

}  // namespace korvel::platform

/*
 * Builds the text shown for a SystemError, which is empty when its code holds no error.
 */
#include "system_error.h"

namespace korvel::platform {

std::string Describe(const SystemError& error) {
    if (!error) {
        return {};
    }
    return std::string(error.operation) + ": " + SystemErrorText(error.code);
}

}  // namespace korvel::platform

/*
 * Reads the current local time as hours, minutes and seconds, and returns TimeOfDay{} when
 * localtime_r cannot convert it.
 */
#include <ctime>

#include "capture_log.h"

namespace korvel::core {

TimeOfDay SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace korvel::core

/*
 * On Windows localtime_s reports a failure as a nonzero result, and then the clock returns
 * TimeOfDay{}.
 */
#include <time.h>

#include "capture_log.h"

namespace korvel::core {

TimeOfDay SystemClock::Now() const {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_s(&local, &now) != 0) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace korvel::core

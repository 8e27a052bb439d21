#include <gtest/gtest.h>

#include <ctime>

#include "capture_log.h"

namespace korvel::core {
namespace {

bool SameTime(const TimeOfDay& clock, const std::tm& local) {
    return clock.hours == local.tm_hour && clock.minutes == local.tm_min &&
           clock.seconds == local.tm_sec;
}

// The clock of the capture headers tells the local time of day, as the C library has it.
TEST(SystemClockTest, TellsTheLocalTimeOfDay) {
    const SystemClock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const TimeOfDay now = clock.Now();
        const std::time_t after = std::time(nullptr);
        if (before != after) {
            continue;  // a second went by meanwhile; read again
        }
        const std::tm local = *std::localtime(&before);
        EXPECT_TRUE(SameTime(now, local))
            << now.hours << ":" << now.minutes << ":" << now.seconds << " is not " << local.tm_hour
            << ":" << local.tm_min << ":" << local.tm_sec;
        return;
    }
    FAIL() << "the second changed during every reading";
}

}  // namespace
}  // namespace korvel::core

// OPENCOM's codes read as line settings; how each system applies them is in
// termios_settings_posix_test.cpp and dcb_settings_win_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "line_settings.h"

namespace korvel::serial {
namespace {

TEST(LineSettings, OtherCodesAreRefused) {
    struct Codes {
        std::int32_t baud;
        std::int16_t parity, bits, stop;
    };
    const std::vector<Codes> refused = {
        {0, 0, 8, 0},    {-9600, 0, 8, 0}, {9600, -1, 8, 0}, {9600, 5, 8, 0}, {9600, 0, 4, 0},
        {9600, 0, 9, 0}, {9600, 0, 0, 0},  {9600, 0, 8, -1}, {9600, 0, 8, 3}, {9600, 0, 8, 15},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ReadLineSettings(c.baud, c.parity, c.bits, c.stop))
            << c.baud << " " << c.parity << " " << c.bits << " " << c.stop;
    }
}

}  // namespace
}  // namespace korvel::serial

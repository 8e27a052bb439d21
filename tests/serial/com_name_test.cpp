// The forms in which RS232_COMn names a Windows COM port. Plain text work, so it runs everywhere.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com_name.h"

namespace korvel::serial {
namespace {

TEST(ComName, TheAcceptedFormsAndNothingElse) {
    struct Case {
        std::string setting;
        std::optional<int> number;
    };
    const std::vector<Case> cases = {
        {"COM12", 12},
        {"\\\\.\\COM12", 12},
        {"12", 12},
        {"com12", 12},
        {"\\\\.\\com3", 3},
        {" COM12 ", 12},  // as setx or a batch file may leave it
        {"COM1", 1},
        {"COM256", 256},
        {"COM257", std::nullopt},
        {"COM0", std::nullopt},
        {"0", std::nullopt},
        {"COM012", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"COM", std::nullopt},
        {"", std::nullopt},
        {"COM1 2", std::nullopt},
        {"COM12x", std::nullopt},
        {"COM12:", std::nullopt},
        {"LPT1", std::nullopt},
        {"\\\\.\\LPT1", std::nullopt},
        {"\\\\.\\12", std::nullopt},
        {"C:\\data.txt", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComNumber(c.setting), c.number) << "'" << c.setting << "'";
    }
}

TEST(ComName, EveryNumberOpensThroughTheDeviceNamespace) {
    EXPECT_EQ(ComPath(1), "\\\\.\\COM1");
    EXPECT_EQ(ComPath(12), "\\\\.\\COM12");
}

}  // namespace
}  // namespace korvel::serial

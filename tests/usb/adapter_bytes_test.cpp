// Bytes through the real driver, both ways: every value, and a long burst from the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guest_support.h"
#include "rs232.h"

namespace korvel::usb {
namespace {

using namespace std::chrono_literals;

TEST_F(AdapterTest, EveryByteValuePassesBothWaysUnchanged) {
    ASSERT_EQ(OpenCom1(115200), 1);
    std::vector<std::uint8_t> all(256);
    for (int value = 0; value < 256; ++value) {
        all[value] = static_cast<std::uint8_t>(value);
        SENDBYTE(1, static_cast<std::int16_t>(value));
    }
    EXPECT_EQ(Ask(std::string("take ") + kChardev + " 256 10000"), Hex(all));

    Ask(std::string("send ") + kChardev + " " + Hex(all));
    EXPECT_EQ(ReceiveCom1(256), all);
    EXPECT_EQ(READBYTE(1), -1);
}

// 100 KB sent at once by the device, read as the window reads: nothing lost, nothing changed.
TEST_F(AdapterTest, ABurstOf100KilobytesIsReceivedWhole) {
    constexpr std::size_t kCount = 100 * 1024;
    ASSERT_EQ(OpenCom1(115200), 1);
    Ask(std::string("pattern ") + kChardev + " " + std::to_string(kCount));
    const std::vector<std::uint8_t> got = ReceiveCom1(kCount, 60s);
    ASSERT_EQ(got.size(), kCount);
    EXPECT_TRUE(got == Pattern(kCount)) << "the bytes received differ from those sent";
    EXPECT_EQ(READBYTE(1), -1);
}

}  // namespace
}  // namespace korvel::usb

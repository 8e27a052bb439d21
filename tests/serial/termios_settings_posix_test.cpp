// OPENCOM's codes turned into line settings, and those into termios flags. The flag table is
// checked here on the termios value itself: a pseudo-terminal keeps neither the word size nor
// the parity-enable flag, so the device tests can read back only the rest.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <vector>

#include "line_settings.h"
#include "termios_settings.h"

namespace korvel::serial {
namespace {

tcflag_t ExpectedParity(int code) {
    const tcflag_t flags[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                              PARENB | CMSPAR};
    return flags[code];
}

TEST(LineSettings, EveryValidCodeSetsItsTermiosFlags) {
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    for (std::int16_t parity = 0; parity <= 4; ++parity) {
        for (std::int16_t bits = 5; bits <= 8; ++bits) {
            for (std::int16_t stop = 0; stop <= 2; ++stop) {
                SCOPED_TRACE(testing::Message() << "parity " << parity << ", data bits " << bits
                                                << ", stop code " << stop);
                const auto settings = ReadLineSettings(9600, parity, bits, stop);
                ASSERT_TRUE(settings);
                termios tio{};
                tio.c_cflag = CRTSCTS | CSTOPB | PARENB | PARODD | CMSPAR;  // leftovers to clear
                tio.c_iflag = IXON | IXOFF | ICRNL | ISTRIP;
                tio.c_lflag = ICANON | ECHO | ISIG;
                tio.c_oflag = OPOST;
                ASSERT_TRUE(ApplyLineSettings(*settings, tio));

                EXPECT_EQ(tio.c_cflag & CSIZE, sizes[bits - 5]);
                EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), ExpectedParity(parity));
                EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stop != 0);
                EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD | CRTSCTS), CLOCAL | CREAD);
                EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
                EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
                EXPECT_EQ(tio.c_oflag & OPOST, 0u);
                EXPECT_EQ(tio.c_cc[VMIN], 1);
                EXPECT_EQ(cfgetospeed(&tio), B9600);
                EXPECT_EQ(cfgetispeed(&tio), B9600);
            }
        }
    }
}

TEST(LineSettings, BaudRatesMapToTheSystemsConstants) {
    const std::vector<std::pair<std::int32_t, speed_t>> rates = {
        {300, B300},       {1200, B1200},     {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {921600, B921600}, {4000000, B4000000},
    };
    for (const auto& [baud, constant] : rates) {
        EXPECT_EQ(SpeedConstant(baud), constant) << baud;
    }
    for (const std::int32_t baud : {1, 110, 1234, 9601, 70000, 4000001}) {
        EXPECT_FALSE(SpeedConstant(baud)) << baud;
        termios tio{};
        tio.c_cflag = CS7;
        LineSettings settings;
        settings.baud = baud;
        EXPECT_FALSE(ApplyLineSettings(settings, tio)) << baud;
        EXPECT_EQ(tio.c_cflag, tcflag_t{CS7}) << "left unchanged";
    }
}

// A driver that keeps another setting than asked still lets tcsetattr succeed; the settings it
// holds afterwards name what it refused.
TEST(LineSettings, ASettingTheDriverDidNotKeepIsNamed) {
    termios wanted{};
    ASSERT_TRUE(ApplyLineSettings(*ReadLineSettings(19200, 3, 7, 2), wanted));
    EXPECT_EQ(RefusedSetting(wanted, wanted), "");

    const auto changed = [&](auto change) {
        termios held = wanted;
        change(held);
        return RefusedSetting(wanted, held);
    };
    EXPECT_EQ(changed([](termios& t) { cfsetospeed(&t, B9600); }),
              "the device does not take this baud rate");
    EXPECT_EQ(changed([](termios& t) { cfsetispeed(&t, B9600); }),
              "the device does not take this baud rate");
    EXPECT_EQ(changed([](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS8; }),
              "the device does not take this number of data bits");
    EXPECT_EQ(changed([](termios& t) { t.c_cflag &= ~CMSPAR; }),
              "the device does not take this parity");
    EXPECT_EQ(changed([](termios& t) { t.c_cflag &= ~PARENB; }),
              "the device does not take this parity");
    EXPECT_EQ(changed([](termios& t) { t.c_cflag &= ~CSTOPB; }),
              "the device does not take this number of stop bits");
    // Flags of no meaning without parity, and flags besides the line settings, are no refusal.
    EXPECT_EQ(changed([](termios& t) { t.c_cflag |= HUPCL; }), "");
    termios none{};
    ASSERT_TRUE(ApplyLineSettings(*ReadLineSettings(19200, 0, 8, 0), none));
    termios held = none;
    held.c_cflag |= PARODD | CMSPAR;
    EXPECT_EQ(RefusedSetting(none, held), "");
}

}  // namespace
}  // namespace korvel::serial

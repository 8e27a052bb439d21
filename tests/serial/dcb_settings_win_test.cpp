// OPENCOM's codes turned into line settings, and those into the fields of a DCB. Checked on the
// DCB itself: Wine and a pseudo-terminal keep only part of it.
#include <gtest/gtest.h>

#include <cstdint>

#include "dcb_settings_win.h"
#include "line_settings.h"

namespace korvel::serial {
namespace {

// What a DCB of another program may hold: flow control, replacement characters, an abort on
// errors. Every one of them must be cleared.
DCB Leftovers() {
    DCB dcb{};
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fErrorChar = TRUE;
    dcb.fNull = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = TRUE;
    dcb.fParity = TRUE;
    return dcb;
}

TEST(LineSettings, EveryValidCodeSetsItsDcbFields) {
    const BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    for (std::int16_t parity = 0; parity <= 4; ++parity) {
        for (std::int16_t bits = 5; bits <= 8; ++bits) {
            for (std::int16_t stop = 0; stop <= 2; ++stop) {
                SCOPED_TRACE(testing::Message() << "parity " << parity << ", data bits " << bits
                                                << ", stop code " << stop);
                const auto settings = ReadLineSettings(19200, parity, bits, stop);
                ASSERT_TRUE(settings);
                DCB dcb = Leftovers();
                ApplyLineSettings(*settings, dcb);

                EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
                EXPECT_EQ(dcb.BaudRate, 19200u);
                EXPECT_EQ(dcb.ByteSize, bits);
                EXPECT_EQ(dcb.Parity, parities[parity]);
                // A UART sends one and a half stop bits only with 5-bit words, two otherwise.
                const BYTE stopBits =
                    stop == 0 ? ONESTOPBIT : (bits == 5 ? ONE5STOPBITS : TWOSTOPBITS);
                EXPECT_EQ(dcb.StopBits, stopBits);
                EXPECT_TRUE(dcb.fBinary);
                EXPECT_FALSE(dcb.fParity) << "a byte with a parity error is still delivered";
                EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fDsrSensitivity ||
                             dcb.fOutX || dcb.fInX)
                    << "no flow control";
                EXPECT_TRUE(dcb.fTXContinueOnXoff);
                EXPECT_FALSE(dcb.fErrorChar || dcb.fNull || dcb.fAbortOnError);
                EXPECT_EQ(dcb.fDtrControl, DWORD{DTR_CONTROL_ENABLE});
                EXPECT_EQ(dcb.fRtsControl, DWORD{RTS_CONTROL_ENABLE});
            }
        }
    }
}

}  // namespace
}  // namespace korvel::serial

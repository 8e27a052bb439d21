// Windows-1250 against the system's own code page 1250, which defines it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "cp1250.h"

namespace korvel::core {
namespace {

// Every byte from 0x80 up decodes to the system's character, the five bytes without a letter to
// the control code of the same number, as the system's table has them too.
TEST(Cp1250Test, AgreesWithTheSystemCodePage) {
    for (int byte = 0x80; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out = 0;
        ASSERT_EQ(MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &in, 1, &out, 1), 1) << byte;
        EXPECT_EQ(DecodeCp1250(static_cast<std::uint8_t>(byte)), char32_t{out}) << byte;
    }
}

}  // namespace
}  // namespace korvel::core

// Windows-1250 against the C library's converter (iconv).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

#include "cp1250.h"

namespace korvel::core {
namespace {

// The system's own converter, where it has the code page, agrees on every defined byte.
TEST(Cp1250Test, AgreesWithTheSystemConverter) {
    const iconv_t converter = iconv_open("UTF-32LE", "CP1250");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own value for a failure
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "the system converter has no CP1250";
    }
    int compared = 0;
    for (int byte = 0x80; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char32_t out = 0;
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t outLeft = sizeof out;
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            continue;  // a byte the code page leaves undefined
        }
        EXPECT_EQ(DecodeCp1250(static_cast<std::uint8_t>(byte)), out) << byte;
        ++compared;
    }
    iconv_close(converter);
    EXPECT_EQ(compared, 123);
}

}  // namespace
}  // namespace korvel::core

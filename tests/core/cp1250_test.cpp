#include "cp1250.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace korvel::core {
namespace {

TEST(Cp1250Test, EveryByteDecodesAndEncodesBackToItself) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(EncodeCp1250(DecodeCp1250(b)), b) << byte;
    }
}

TEST(Cp1250Test, CzechLettersAndSigns) {
    const struct {
        std::uint8_t byte;
        char32_t character;
    } kLetters[] = {
        {0xE1, U'á'}, {0xE8, U'č'},      {0xEF, U'ď'}, {0xE9, U'é'}, {0xEC, U'ě'},  {0xED, U'í'},
        {0xF2, U'ň'}, {0xF3, U'ó'},      {0xF8, U'ř'}, {0x9A, U'š'}, {0x9D, U'ť'},  {0xFA, U'ú'},
        {0xF9, U'ů'}, {0xFD, U'ý'},      {0x9E, U'ž'}, {0xC1, U'Á'}, {0xC8, U'Č'},  {0xCF, U'Ď'},
        {0xC9, U'É'}, {0xCC, U'Ě'},      {0xCD, U'Í'}, {0xD2, U'Ň'}, {0xD3, U'Ó'},  {0xD8, U'Ř'},
        {0x8A, U'Š'}, {0x8D, U'Ť'},      {0xDA, U'Ú'}, {0xD9, U'Ů'}, {0xDD, U'Ý'},  {0x8E, U'Ž'},
        {0x80, U'€'}, {0xA0, U'\u00A0'}, {0xFF, U'˙'}, {0x41, U'A'}, {0x00, U'\0'},
    };
    for (const auto& letter : kLetters) {
        EXPECT_EQ(DecodeCp1250(letter.byte), letter.character) << int{letter.byte};
        EXPECT_EQ(EncodeCp1250(letter.character), letter.byte) << int{letter.byte};
    }
    for (char32_t missing : {U'ã', U'ø', U'一', U'😀', U'\u0080', U'\u009F', char32_t{0x110000}}) {
        EXPECT_EQ(EncodeCp1250(missing), '?') << std::uint32_t{missing};
    }
}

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

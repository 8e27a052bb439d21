/*
 * Checks the Windows-1250 table both ways: each byte decodes and encodes back to itself, Czech
 * letters and a few signs match their known characters, and characters the page lacks encode to
 * '?'.
 */
#include "cp1250.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core {
namespace {

// Holding for all 256 bytes means no two bytes decode to the same character.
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
    // Foreign letters, control codes that no byte decodes to, and a value past Unicode's last code
    // point all encode to '?'.
    for (char32_t missing : {U'ã', U'ø', U'一', U'😀', U'\u0080', U'\u009F', char32_t{0x110000}}) {
        EXPECT_EQ(EncodeCp1250(missing), '?') << std::uint32_t{missing};
    }
}

}  // namespace
}  // namespace korvel::core

/*
 * Tests the conversion between UTF-16 text and CP1250 bytes, and how received bytes are shown.
 * Encoding puts one question mark for each character the code page lacks, and decoding then
 * encoding must give back every byte value. SendTail encodes only the end of the text and must
 * agree with encoding all of it. ReceivedText, ShowsAsBox and Glyph decide what a received byte
 * looks like on screen.
 */
#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::ui {
namespace {

TEST(WideTextTest, ToCp1250GivesOneByteOrOneQuestionMarkPerCharacter) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // A surrogate pair counts as one character and gives one '?', and so does a surrogate without
    // its partner.
    const Case cases[] = {
        {u"Zápis", "Z\xE1pis"},
        {u"Ukončit €", "Ukon\xE8it \x80"},
        {u"\U0001F600 COM1", "? COM1"},  // a pair beyond the code page: one character
        {u"\u0661 COM1", "? COM1"},      // a digit of another script
        {std::u16string(1, char16_t{0xD83D}) + u"1", "?1"},  // a lone high surrogate
        {std::u16string(1, char16_t{0xDE00}) + u"1", "?1"},  // a lone low surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToCp1250(c.text), c.bytes);
    }
}

TEST(WideTextTest, EveryByteSurvivesDecodeAndEncode) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    // This includes bytes the code page leaves unassigned, such as 0x81, which must still come
    // back as themselves.
    EXPECT_EQ(ToCp1250(FromCp1250(all)), all);
}

TEST(WideTextTest, SendTailIsTheLastFiveCharactersInCp1250) {
    struct Case {
        std::u16string end;
        std::string tail;
    };
    const std::u16string emoji = u"\U0001F600";
    const Case cases[] = {
        {u"", ""},
        {u"7\r\n", "7\r\n"},
        {u"abc1234\r\n", "234\r\n"},
        {u"12" + emoji + u"\r\n", "12?\r\n"},
        // Twelve units from the end begin inside a pair: that half is no character.
        {(emoji + emoji + emoji + emoji + emoji + emoji + u"7\r\n").substr(3), "??7\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendTail(c.end), c.tail);
    }
}

TEST(WideTextTest, SendTailOfTheEndEqualsTheEndOfTheWholeText) {
    const std::u16string texts[] = {u"65\r\n12\r\n", u"Čtení z PICAXE\r\n255\r\n",
                                    u"\U0001F600\U0001F600\U0001F600 1\r\n", u"x\r\n\r\n\r\n\r\n",
                                    u"a\U0001F600b\U0001F600c\U0001F600d\U0001F600e\U0001F600\r\n"};
    for (const std::u16string& text : texts) {
        const std::string whole = ToCp1250(text);
        // Encoding only the last kSendTailUnits units must end in the same five bytes as encoding
        // the whole text, even when the cut splits a pair.
        const std::u16string end = text.substr(text.size() - std::min(text.size(), kSendTailUnits));
        EXPECT_EQ(SendTail(end),
                  whole.substr(whole.size() - std::min<std::size_t>(5, whole.size())));
    }
}

TEST(WideTextTest, ReceivedTextDecodesAndShowsByteZeroAsItsPicture) {
    // Byte zero turns into U+2400, 0x8A into Š and the unassigned 0x81 into U+0081.
    EXPECT_EQ(ReceivedText(std::string("\0A\r\n\x8A\x81", 6)), u"\u2400A\r\n\u0160\u0081");
}

TEST(WideTextTest, ControlBytesShowAsBoxesButATabIsBlankSpace) {
    struct Case {
        std::uint8_t byte;
        bool box;
    };
    // 0x80 decodes to the euro sign and is no box, while 0x81 and 0x98 decode to control
    // characters and are.
    const Case cases[] = {{0x00, true},  {0x09, false}, {0x0D, true},  {0x1F, true},
                          {0x20, false}, {0x7F, true},  {0x80, false}, {0x81, true},
                          {0x98, true},  {0xA0, false}, {0xE1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShowsAsBox(c.byte), c.box) << int{c.byte};
    }
    EXPECT_EQ(Glyph('\t'), u' ');
    EXPECT_EQ(Glyph(0xE1), u'\u00E1');
}

}  // namespace
}  // namespace korvel::ui

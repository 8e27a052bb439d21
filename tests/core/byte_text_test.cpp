#include "byte_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "byte_sender.h"

namespace korvel::core {
namespace {

using namespace std::string_literals;

TEST(ByteTextTest, ToCp1250GivesOneByteOrOneQuestionMarkPerCharacter) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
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

TEST(ByteTextTest, EveryByteSurvivesDecodeAndEncode) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::u16string text = FromCp1250(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text[0x9A], u'š');
    EXPECT_EQ(ToCp1250(text), all);
}

TEST(ByteTextTest, BytesShowAsTheirGlyphsOrAsBoxes) {
    struct Case {
        std::uint8_t byte;
        bool box;
        char16_t glyph;
    };
    const Case cases[] = {
        {0x00, true, u'\u2400'}, {0x1B, true, u'\u241B'},  {0x0D, true, u'\u240D'},
        {0x1F, true, u'\u241F'}, {0x7F, true, u'\u2421'},  {0x81, true, u'\uFFFD'},  // unassigned
        {0x98, true, u'\uFFFD'}, {0x09, false, u' '},  // a tab is blank space
        {0x20, false, u' '},     {0x41, false, u'A'},      {0x80, false, u'€'},
        {0x8A, false, u'Š'},     {0xA0, false, u'\u00A0'}, {0xE1, false, u'á'},
        {0xF8, false, u'ř'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowsAsBox(c.byte), c.box) << int{c.byte};
        EXPECT_EQ(Glyph(c.byte), c.glyph) << int{c.byte};
    }
}

// A copy is read from the store a megabyte at a time; a line break cut by that piece's end is
// still one line break, and the code page applies throughout.
TEST(ByteTextTest, CopiedTextKeepsOrShortensLineBreaksAcrossPieces) {
    DisplayStore store;
    const std::size_t before = (std::size_t{1} << 20) - 1;
    // A NUL goes as its picture; a CR that is no line break's stays a CR.
    store.Append(std::string(before, 'x') + "\r\n\x9A\r\nz"s + '\0' + "z\ry\r\n");
    const std::u16string start(before, u'x');
    EXPECT_EQ(CopiedText(store, 0, store.Size(), CopiedLineBreak::kLf),
              start + u"\nš\nz\u2400z\ry\n");
    EXPECT_EQ(CopiedText(store, 0, store.Size(), CopiedLineBreak::kCrLf),
              start + u"\r\nš\r\nz\u2400z\ry\r\n");
    // Parts: a CR whose LF is not copied stays; an end past the text is the text's end.
    const std::size_t cr = before;
    EXPECT_EQ(CopiedText(store, cr, cr + 1, CopiedLineBreak::kLf), u"\r");
    EXPECT_EQ(CopiedText(store, cr + 1, store.Size() + 9, CopiedLineBreak::kLf),
              u"\nš\nz\u2400z\ry\n");
    EXPECT_EQ(CopiedText(store, 4, 4, CopiedLineBreak::kCrLf), u"");
}

TEST(ByteTextTest, SendTailIsTheLastCharactersInCp1250) {
    struct Case {
        std::u16string end;
        std::string tail;
    };
    const std::u16string emoji = u"\U0001F600";
    const Case cases[] = {
        {u"", ""},
        {u"7\r\n", "7\r\n"},
        {u"abc1234\r\n", "234\r\n"},
        {u"1234\n", "1234\n"},  // a lone LF pasted in counts one character
        {u"65\r", "65\r"},
        {u"12" + emoji + u"\r\n", "12?\r\n"},
        // Twelve units from the end begin inside a pair: that half is no character.
        {(emoji + emoji + emoji + emoji + emoji + emoji + u"7\r\n").substr(3), "??7\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendTail(c.end), c.tail);
    }
}

// A window hands over only the text's last kSendTailUnits units: the rule reads the same.
TEST(ByteTextTest, SendTailOfTheEndEqualsTheEndOfTheWholeText) {
    const std::u16string texts[] = {u"65\r\n12\r\n", u"Čtení z PICAXE\r\n255\r\n",
                                    u"\U0001F600\U0001F600\U0001F600 1\r\n", u"x\r\n\r\n\r\n\r\n",
                                    u"a\U0001F600b\U0001F600c\U0001F600d\U0001F600e\U0001F600\r\n"};
    for (const std::u16string& text : texts) {
        const std::string whole = ToCp1250(text);
        const std::u16string end = text.substr(text.size() - std::min(text.size(), kSendTailUnits));
        EXPECT_EQ(SendTail(end),
                  whole.substr(whole.size() - std::min(kSendTailLength, whole.size())));
    }
}

}  // namespace
}  // namespace korvel::core

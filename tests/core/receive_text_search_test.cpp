#include "receive_text_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::core {
namespace {

using Range = ReceiveTextModel::Range;

// "Čtení cd\r\nČTENÍ\r\nx\0y ab ab": Č0 t1 e2 n3 í4 _5 c6 d7 CR8 LF9 Č10 T11 E12 N13 Í14 CR15
// LF16 x17 NUL18 y19 _20 a21 b22 _23 a24 b25, 26 characters.
TEST(FindShownTextTest, FindsTheTextAsShownForwardOrBackward) {
    DisplayStore store;
    store.Append(std::string("\xC8ten\xED cd\r\n\xC8TEN\xCD\r\nx\0y ab ab", 26));
    struct Case {
        Range within;
        std::u16string needle;
        bool backward;
        bool ignoreCase;
        std::optional<Range> found;
    };
    const std::optional<Range> none;
    const Case cases[] = {
        {{0, 26}, u"ten", false, false, Range{1, 4}},
        {{0, 26}, u"ten", true, false, Range{1, 4}},
        {{0, 26}, u"tení", true, true, Range{11, 15}},
        {{0, 26}, u"čtení", false, false, none},  // Č is a capital
        {{0, 26}, u"čtení", false, true, Range{0, 5}},
        {{0, 26}, u"čtení", true, true, Range{10, 15}},
        {{0, 26}, u"D\r\nč", false, true, Range{7, 11}},  // across a line break
        {{0, 26}, u"x\u2400y", false, false, Range{17, 20}},
        {{0, 26}, u"ab", false, false, Range{21, 23}},
        {{0, 26}, u"ab", true, false, Range{24, 26}},
        {{22, 26}, u"ab", false, false, Range{24, 26}},
        {{21, 25}, u"ab", true, false, Range{21, 23}},   // the last one passes the range's end
        {{0, 1000}, u"ab", true, false, Range{24, 26}},  // clamped to the text
        {{0, 26}, u"", false, false, none},
        {{21, 22}, u"ab", false, false, none},
        {{0, 26}, u"\u0167", false, true, none},  // not in the code page
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindShownText(store, c.within, c.needle, c.backward, c.ignoreCase), c.found)
            << c.within.begin << "-" << c.within.end << " backward " << c.backward
            << " ignoring case " << c.ignoreCase;
    }
}

// The capitals of the code page's letters match their small letters, and only those.
TEST(FindShownTextTest, IgnoringCaseMatchesEachLetterOfTheCodePageToItsPair) {
    DisplayStore store;
    store.Append(
        "\xE1\xE4\xE8\xEF\xE9\xEC\xED\xE5\xBE\xB3\xF2\xF3\xF5\xE0\xF8\x9A\x9D\xFA\xF9\xFC"
        "\xFD\x9E\x9F\xBF\xB9\xEA\xDF\xF7!");
    const std::u16string capitals = u"ÁÄČĎÉĚÍĹĽŁŇÓŐŔŘŠŤÚŮÜÝŽŹŻĄĘß÷!";
    EXPECT_EQ(FindShownText(store, {0, store.Size()}, capitals, false, true),
              (Range{0, store.Size()}));
    EXPECT_EQ(FindShownText(store, {0, store.Size()}, capitals, false, false), std::nullopt);
    EXPECT_EQ(FindShownText(store, {0, store.Size()}, u"×", false, true),
              std::nullopt);  // ÷ is no pair
}

// A search reads the store in blocks: matches where one block's reading ends are found both ways.
TEST(FindShownTextTest, MatchesAcrossTheBlocksReadAreFound) {
    DisplayStore store;
    std::string text(200000, '.');
    text.replace(65534, 3, "abc");
    text.replace(134461, 3, "abc");
    store.Append(text);
    EXPECT_EQ(FindShownText(store, {0, text.size()}, u"abc", false, false), (Range{65534, 65537}));
    EXPECT_EQ(FindShownText(store, {0, text.size()}, u"abc", true, false), (Range{134461, 134464}));
    EXPECT_EQ(FindShownText(store, {65535, text.size()}, u"abc", false, false),
              (Range{134461, 134464}));
}

}  // namespace
}  // namespace korvel::core

#include "receive_text_model.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core {
namespace {

using Range = ReceiveTextModel::Range;
using Unit = ReceiveTextModel::Unit;

// The characters are the bytes decoded, a byte 0 shown as its symbol, and CR LF kept.
TEST(ReceiveTextModelTest, TextIsDecodedWithLineBreaksAsCrLf) {
    DisplayStore store;
    store.Append(std::string("\xC8ten\xED", 5) + "\r\n" + std::string("a\0b\r", 4));
    const ReceiveTextModel model(store);
    EXPECT_EQ(model.CharacterCount(), 11u);
    EXPECT_EQ(model.Text(0, 11), u"Čtení\r\na\u2400b\r");
    EXPECT_EQ(model.Text(4, 8), u"í\r\na");
    EXPECT_EQ(model.Text(9, 100), u"b\r");  // clamped
    EXPECT_EQ(model.Text(5, 5), u"");
}

// Pieces at an offset, before it and after it, for "ab cd\r\n\r\nx.y" (offsets: a0 b1 _2 c3 d4
// CR5 LF6 CR7 LF8 x9 .10 y11, size 12).
TEST(ReceiveTextModelTest, PiecesByCharacterWordAndLine) {
    DisplayStore store;
    store.Append("ab cd\r\n\r\nx.y");
    const ReceiveTextModel model(store);
    struct Case {
        std::size_t offset;
        Unit unit;
        Range at;
        Range before;
        Range after;
    };
    const Case cases[] = {
        {0, Unit::kCharacter, {0, 1}, {0, 0}, {1, 2}},
        {11, Unit::kCharacter, {11, 12}, {10, 11}, {12, 12}},
        {12, Unit::kCharacter, {12, 12}, {11, 12}, {12, 12}},
        {1, Unit::kWord, {0, 2}, {0, 0}, {2, 3}},
        {2, Unit::kWord, {2, 3}, {0, 2}, {3, 5}},
        {4, Unit::kWord, {3, 5}, {2, 3}, {5, 7}},
        {6, Unit::kWord, {5, 7}, {3, 5}, {7, 9}},
        {10, Unit::kWord, {10, 11}, {9, 10}, {11, 12}},
        {12, Unit::kWord, {12, 12}, {11, 12}, {12, 12}},
        {0, Unit::kLine, {0, 7}, {0, 0}, {7, 9}},
        {6, Unit::kLine, {0, 7}, {0, 0}, {7, 9}},
        {8, Unit::kLine, {7, 9}, {0, 7}, {9, 12}},
        {12, Unit::kLine, {9, 12}, {7, 9}, {12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset << " unit " << static_cast<int>(c.unit));
        EXPECT_EQ(model.PieceAt(c.offset, c.unit), c.at);
        EXPECT_EQ(model.PieceBefore(c.offset, c.unit), c.before);
        EXPECT_EQ(model.PieceAfter(c.offset, c.unit), c.after);
    }
}

TEST(ReceiveTextModelTest, CzechLettersMakeWordsAndAnEmptyLastLineIsALine) {
    DisplayStore store;
    store.Append("\xE8\x9A\xEDp \xD7x\r\n");  // "čšíp ×x" and an empty last line
    const ReceiveTextModel model(store);
    EXPECT_EQ(model.PieceAt(1, Unit::kWord), (Range{0, 4}));
    EXPECT_EQ(model.PieceAt(5, Unit::kWord), (Range{4, 6}));  // the sign × is no letter
    EXPECT_EQ(model.PieceAt(9, Unit::kLine), (Range{9, 9}));
    EXPECT_EQ(model.PieceBefore(9, Unit::kLine), (Range{0, 9}));
    const DisplayStore empty;
    EXPECT_EQ(ReceiveTextModel(empty).PieceAt(0, Unit::kLine), (Range{0, 0}));
    EXPECT_EQ(ReceiveTextModel(empty).PieceAt(0, Unit::kWord), (Range{0, 0}));
}

// A line or word longer than its limit comes in pieces counted from the line's start; the line
// break goes with the last piece of its line.
TEST(ReceiveTextModelTest, LongLinesAndWordsComeInPieces) {
    constexpr std::size_t kLine = ReceiveTextModel::kMaxLinePiece;
    constexpr std::size_t kWord = ReceiveTextModel::kMaxWordPiece;
    DisplayStore store;
    store.Append("xx\r\n" + std::string(2 * kLine + 5, 'a') + "\r\nz");
    const ReceiveTextModel model(store);
    const std::size_t start = 4;
    const std::size_t breakAt = start + 2 * kLine + 5;
    EXPECT_EQ(model.PieceAt(start + 3, Unit::kLine), (Range{start, start + kLine}));
    EXPECT_EQ(model.PieceAt(start + kLine, Unit::kLine), (Range{start + kLine, start + 2 * kLine}));
    EXPECT_EQ(model.PieceAt(breakAt + 1, Unit::kLine), (Range{start + 2 * kLine, breakAt + 2}));
    EXPECT_EQ(model.PieceAfter(start, Unit::kLine), (Range{start + kLine, start + 2 * kLine}));
    EXPECT_EQ(model.PieceAt(start + kWord + 7, Unit::kWord),
              (Range{start + kWord, start + 2 * kWord}));
    EXPECT_EQ(model.PieceAt(breakAt - 1, Unit::kWord).end, breakAt);
}

TEST(ReceiveTextModelTest, AppendedIsABoundedTailThatNeverStartsInsideALineBreak) {
    constexpr std::size_t kMax = ReceiveTextModel::kMaxEventText;
    DisplayStore store;
    const ReceiveTextModel model(store);
    EXPECT_EQ(model.Appended(0), (Range{0, 0}));
    store.Append("ab\r\n");
    EXPECT_EQ(model.Appended(0), (Range{0, 4}));
    EXPECT_EQ(model.Appended(2), (Range{2, 4}));
    EXPECT_EQ(model.Appended(4), (Range{4, 4}));
    EXPECT_EQ(model.Appended(9), (Range{4, 4}));  // a count from before a clear
    // kMax characters back from the end falls between a CR and its LF.
    store.Append(std::string(100, 'c') + "\r\n" + std::string(kMax - 1, 'd'));
    const std::size_t size = store.Size();
    EXPECT_EQ(model.Appended(0), (Range{size - kMax + 1, size}));
    store.Append("e");
    EXPECT_EQ(model.Appended(0), (Range{store.Size() - kMax, store.Size()}));
}

}  // namespace
}  // namespace korvel::core

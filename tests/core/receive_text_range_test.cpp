#include "receive_text_range.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core {
namespace {

using Range = ReceiveTextRanges::Range;
using Unit = ReceiveTextRanges::Unit;
using MovedOffset = ReceiveTextRanges::MovedOffset;
using MovedRange = ReceiveTextRanges::MovedRange;

// "ab cd\r\n\r\nx.y": a0 b1 _2 c3 d4 CR5 LF6 CR7 LF8 x9 .10 y11, size 12. Word boundaries: 0 2 3 5
// 7 9 10 11 12; line boundaries: 0 7 9 12.
class ReceiveTextRangesTest : public testing::Test {
protected:
    ReceiveTextRangesTest() { store_.Append("ab cd\r\n\r\nx.y"); }

    DisplayStore store_;
    ReceiveTextModel model_{store_};
    ReceiveTextRanges ranges_{model_};
};

TEST_F(ReceiveTextRangesTest, EnclosingPieces) {
    struct Case {
        std::size_t offset;
        Unit unit;
        Range expected;
    };
    const Case cases[] = {
        {4, Unit::kCharacter, {4, 5}},    {6, Unit::kCharacter, {6, 7}},
        {12, Unit::kCharacter, {12, 12}}, {4, Unit::kWord, {3, 5}},
        {6, Unit::kWord, {5, 7}},         {8, Unit::kLine, {7, 9}},
        {12, Unit::kLine, {9, 12}},       {40, Unit::kLine, {9, 12}},
        {3, Unit::kDocument, {0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset << " unit " << static_cast<int>(c.unit));
        EXPECT_EQ(ranges_.Enclosing(c.offset, c.unit), c.expected);
    }
}

TEST_F(ReceiveTextRangesTest, EndpointMovesAcrossBoundariesAndStopsAtTheEnds) {
    struct Case {
        std::size_t offset;
        Unit unit;
        int count;
        MovedOffset expected;
    };
    const Case cases[] = {
        {0, Unit::kCharacter, 3, {3, 3}},     {12, Unit::kCharacter, 1, {12, 0}},
        {6, Unit::kCharacter, -1, {5, -1}},  // from between CR and LF
        {1, Unit::kWord, 1, {2, 1}},         // from inside a word: to its end
        {1, Unit::kWord, -1, {0, -1}},       // to its start
        {0, Unit::kWord, 10, {12, 8}},        {12, Unit::kWord, -2, {10, -2}},
        {3, Unit::kLine, 1, {7, 1}},          {8, Unit::kLine, -1, {7, -1}},
        {12, Unit::kLine, -1, {9, -1}},       {0, Unit::kLine, -1, {0, 0}},
        {5, Unit::kDocument, 1, {12, 1}},     {5, Unit::kDocument, -3, {0, -1}},
        {30, Unit::kCharacter, -1, {11, -1}},  // clamped to the text first
        {4, Unit::kWord, 0, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " unit "
                                        << static_cast<int>(c.unit) << " count " << c.count);
        EXPECT_EQ(ranges_.MoveEndpoint(c.offset, c.unit, c.count), c.expected);
    }
}

TEST_F(ReceiveTextRangesTest, RangeMovesAsAWholePieceOrAsAnEmptyRange) {
    struct Case {
        Range range;
        Unit unit;
        int count;
        MovedRange expected;
    };
    const Case cases[] = {
        {{4, 4}, Unit::kWord, 1, {{5, 5}, 1}},
        {{0, 2}, Unit::kWord, 2, {{3, 5}, 2}},
        {{1, 4}, Unit::kLine, 1, {{7, 9}, 1}},    // from the piece holding the start
        {{9, 12}, Unit::kLine, 1, {{9, 12}, 0}},  // no line after the last one
        {{10, 11}, Unit::kLine, -5, {{0, 7}, -2}},
        {{3, 5}, Unit::kDocument, 1, {{0, 12}, 0}},
        {{0, 12}, Unit::kCharacter, 0, {{0, 12}, 0}},
        {{20, 30}, Unit::kCharacter, -1, {{11, 11}, -1}},  // cleared since: clamped, then moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "range " << c.range.begin << "-" << c.range.end << " unit "
                     << static_cast<int>(c.unit) << " count " << c.count);
        EXPECT_EQ(ranges_.Move(c.range, c.unit, c.count), c.expected);
    }
}

// A text ending with a line break has an empty last line, where the caret can be; a range that is
// not empty never moves onto it.
TEST(ReceiveTextRangesEdgeTest, EmptyLastLineAndEmptyText) {
    DisplayStore store;
    const ReceiveTextModel model(store);
    const ReceiveTextRanges ranges(model);
    EXPECT_EQ(ranges.Enclosing(0, Unit::kLine), (Range{0, 0}));
    EXPECT_EQ(ranges.MoveEndpoint(0, Unit::kWord, 1), (MovedOffset{0, 0}));
    EXPECT_EQ(ranges.Move({0, 0}, Unit::kLine, -1), (MovedRange{{0, 0}, 0}));

    store.Append("ab\r\n");
    EXPECT_EQ(ranges.Enclosing(4, Unit::kLine), (Range{4, 4}));
    EXPECT_EQ(ranges.MoveEndpoint(4, Unit::kLine, -1), (MovedOffset{0, -1}));
    EXPECT_EQ(ranges.MoveEndpoint(0, Unit::kLine, 2), (MovedOffset{4, 1}));
    EXPECT_EQ(ranges.Move({0, 2}, Unit::kLine, 1), (MovedRange{{0, 4}, 0}));
}

// A line longer than the model's line piece moves piece by piece, as the model cuts it.
TEST(ReceiveTextRangesEdgeTest, LongLineMovesByItsPieces) {
    DisplayStore store;
    store.Append(std::string(ReceiveTextModel::kMaxLinePiece * 2 + 10, 'a'));
    const ReceiveTextModel model(store);
    const ReceiveTextRanges ranges(model);
    constexpr std::size_t piece = ReceiveTextModel::kMaxLinePiece;
    EXPECT_EQ(ranges.MoveEndpoint(5, Unit::kLine, 2), (MovedOffset{2 * piece, 2}));
    EXPECT_EQ(ranges.Move({piece + 1, piece + 2}, Unit::kLine, 1),
              (MovedRange{{2 * piece, 2 * piece + 10}, 1}));
}

}  // namespace
}  // namespace korvel::core

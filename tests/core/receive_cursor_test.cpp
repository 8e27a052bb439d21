#include "receive_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "line_geometry.h"

namespace korvel::core {
namespace {

// Lines "abc", "de", "fghij" with CR LF between them; every byte 10 pixels wide.
class ReceiveCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<std::int64_t, 256> advances{};
        advances.fill(10);
        geometry_.SetAdvances(advances, 10);
        store_.Append("abc\r\nde\r\nfghij");
    }

    using Selection = std::pair<std::size_t, std::size_t>;

    DisplayStore store_;
    LineGeometry<std::int64_t> geometry_{store_};
    ReceiveCursor<std::int64_t> cursor_{store_, geometry_};
};

TEST_F(ReceiveCursorTest, KeysMoveAcrossLineBreaksAndToTheEnds) {
    struct Case {
        std::size_t from;
        CaretKey key;
        bool control;
        std::size_t to;
    };
    const Case cases[] = {
        {3, CaretKey::kRight, false, 5},  // past a line's end to the next line's start
        {5, CaretKey::kLeft, false, 3},   // and back to the line's end, never inside CR LF
        {0, CaretKey::kLeft, false, 0},      {14, CaretKey::kRight, false, 14},
        {11, CaretKey::kHome, false, 9},     {6, CaretKey::kEnd, false, 7},
        {6, CaretKey::kHome, true, 0},       {1, CaretKey::kEnd, true, 14},
        {1, CaretKey::kUp, false, 1},        {13, CaretKey::kDown, false, 13},
        {1, CaretKey::kPageDown, false, 10},  // two lines down with a page of two
        {13, CaretKey::kPageUp, false, 3},    // at most to the first line, at the same x
    };
    for (const Case& c : cases) {
        cursor_.MoveTo(c.from, false);
        cursor_.MoveByKey(c.key, false, c.control, 2);
        EXPECT_EQ(cursor_.Caret(), c.to) << c.from << " key " << static_cast<int>(c.key);
        EXPECT_FALSE(cursor_.HasSelection());
    }
}

TEST_F(ReceiveCursorTest, UpAndDownKeepTheColumnAcrossAShortLine) {
    cursor_.MoveTo(3, false);  // the end of "abc", x 30
    cursor_.MoveByKey(CaretKey::kDown, false, false, 2);
    EXPECT_EQ(cursor_.Caret(), 7u);  // the end of "de", x 20
    cursor_.MoveByKey(CaretKey::kDown, false, false, 2);
    EXPECT_EQ(cursor_.Caret(), 12u);  // x 30 again on "fghij"
    cursor_.MoveByKey(CaretKey::kLeft, false, false, 2);
    cursor_.MoveByKey(CaretKey::kUp, false, false, 2);
    EXPECT_EQ(cursor_.Caret(), 7u);  // a sideways move sets a new column (x 20)
}

TEST_F(ReceiveCursorTest, ShiftExtendsTheSelectionAndAPlainMoveDropsIt) {
    cursor_.MoveTo(1, false);
    cursor_.MoveByKey(CaretKey::kDown, true, false, 2);
    cursor_.MoveByKey(CaretKey::kRight, true, false, 2);
    EXPECT_EQ(cursor_.Selection(), (Selection{1, 7}));
    cursor_.MoveTo(0, true);  // a drag back past the anchor
    EXPECT_EQ(cursor_.Selection(), (Selection{0, 1}));
    cursor_.MoveByKey(CaretKey::kRight, false, false, 2);
    EXPECT_FALSE(cursor_.HasSelection());
    cursor_.SelectAll();
    EXPECT_EQ(cursor_.Selection(), (Selection{0, store_.Size()}));
}

TEST_F(ReceiveCursorTest, ClicksFindTheirBytes) {
    EXPECT_EQ(cursor_.OffsetAt(1, 14), 6u);
    EXPECT_EQ(cursor_.OffsetAt(1, 400), 7u);  // beyond the end of "de"
}

TEST_F(ReceiveCursorTest, AReplacedTextStartsOverAndAStaleCaretIsDropped) {
    cursor_.MoveTo(14, false);
    cursor_.MoveTo(2, true);
    store_.Assign(" ");
    cursor_.MoveByKey(CaretKey::kRight, false, false, 2);
    EXPECT_EQ(cursor_.Caret(), 1u);
    EXPECT_FALSE(cursor_.HasSelection());
    cursor_.Reset();
    EXPECT_EQ(cursor_.Caret(), 0u);
}

}  // namespace
}  // namespace korvel::core

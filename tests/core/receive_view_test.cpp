#include "receive_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korvel::core {

// A box as its four numbers in a failure's message.
template <typename Unit>
void PrintTo(const ViewBox<Unit>& box, std::ostream* out) {
    *out << "{" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << "}";
}

namespace {

std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

// A view of 100 x 50 pixels over lines 10 pixels high, so five lines in view; every byte 10
// pixels wide (average too), so a view is ten bytes wide. Run in both windows' units.
template <typename Unit>
class ReceiveViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<Unit, 256> advances{};
        advances.fill(10);
        geometry_.SetAdvances(advances, 10);
        view_.Resize(100, 50);
        view_.SetLineHeight(10);
    }
    void Append(const std::string& bytes) {
        store_.Append(bytes);
        view_.ContentAppended();
    }
    void MoveCaret(std::size_t offset, bool extend = false) {
        view_.Cursor().MoveTo(offset, extend);
        view_.EnsureCaretVisible();
    }

    DisplayStore store_;
    LineGeometry<Unit> geometry_{store_};
    ReceiveView<Unit> view_{store_, geometry_};
};

using Units = ::testing::Types<std::int64_t, double>;
TYPED_TEST_SUITE(ReceiveViewTest, Units);

TYPED_TEST(ReceiveViewTest, FollowsTheEndUnlessScrolledUpOrSelecting) {
    auto& view = this->view_;
    this->Append(Lines(0, 20));
    EXPECT_TRUE(view.AtEnd());
    EXPECT_EQ(view.FirstLine(), 16u);  // 21 lines, the last one empty, five in view

    this->Append(Lines(20, 30));
    EXPECT_EQ(view.FirstLine(), 26u);

    view.ScrollLines(-3);
    this->Append(Lines(30, 32));
    EXPECT_FALSE(view.AtEnd());
    EXPECT_EQ(view.FirstLine(), 23u);

    view.Scroll(ScrollAxis::kVertical, ScrollMove::kEnd);
    this->MoveCaret(this->store_.Size());
    this->MoveCaret(this->store_.LineStart(30), true);
    const std::size_t first = view.FirstLine();
    this->Append(Lines(32, 40));
    EXPECT_EQ(view.FirstLine(), first);  // selecting: the view stays

    this->store_.Assign("x");
    view.ContentReplaced();
    EXPECT_EQ(view.FirstLine(), 0u);
    EXPECT_FALSE(view.Cursor().HasSelection());
    EXPECT_TRUE(view.AtEnd());
}

// A window's scroll bars count in int; past that, one step stands for several lines or pixels
// (here past 100 steps), and the ends stay within reach.
TYPED_TEST(ReceiveViewTest, ScrollBarsScaleWhereTheTextOutgrowsTheirCount) {
    using Unit = TypeParam;
    ReceiveView<Unit> view(this->store_, this->geometry_, 100);
    view.Resize(100, 50);
    view.SetLineHeight(10);
    // 1000 lines (the last empty) and one of 1500 bytes: 996 first lines, 14902 pixels to scroll.
    this->store_.Append(Lines(0, 500) + std::string(1500, 'x') + "\r\n" + Lines(501, 999));
    view.ContentAppended();
    // 10 lines a step, a page of one step; the view followed the text to its end.
    EXPECT_EQ(view.Bar(ScrollAxis::kVertical), (ScrollBarState{100, 1, 1, 100}));
    EXPECT_EQ(view.MaxScrollX(), Unit{15002 - 100});
    EXPECT_EQ(view.Bar(ScrollAxis::kHorizontal),
              (ScrollBarState{100, 1, 1, 0}));  // 150 pixels a step

    view.ScrollToPosition(ScrollAxis::kVertical, 50);
    EXPECT_EQ(view.FirstLine(), 500u);
    view.ScrollLines(3);  // finer than a step: the bar shows the nearest step, the view stays
    EXPECT_EQ(view.Bar(ScrollAxis::kVertical).position, 50);
    view.ScrollToPosition(ScrollAxis::kVertical, 50);
    EXPECT_EQ(view.FirstLine(), 503u);
    view.ScrollToPosition(ScrollAxis::kVertical, 100);
    EXPECT_EQ(view.FirstLine(), view.MaxFirstLine());

    view.ScrollToPosition(ScrollAxis::kHorizontal, 100);
    EXPECT_EQ(view.ScrollX(), view.MaxScrollX());  // the end, not 100 steps of 150
    view.ScrollToPosition(ScrollAxis::kHorizontal, 1);
    EXPECT_EQ(view.ScrollX(), Unit{150});

    // Text that fits: one step a line or a pixel, as far as the text goes past the view.
    this->store_.Assign(Lines(0, 9));
    view.ContentReplaced();
    EXPECT_EQ(view.Bar(ScrollAxis::kVertical), (ScrollBarState{5, 5, 1, 0}));
    EXPECT_EQ(view.Bar(ScrollAxis::kHorizontal), (ScrollBarState{0, 100, 20, 0}));
}

TYPED_TEST(ReceiveViewTest, RowsCarryTheirVisibleBytesAndSelection) {
    using Unit = TypeParam;
    auto& view = this->view_;
    // Line 1 is 30 bytes; the view is scrolled 55 pixels to the right.
    this->Append("abc\r\n" + std::string(30, 'x') + "\r\nde");
    view.ScrollTo(0, 55);
    view.Cursor().MoveTo(2, false);
    view.Cursor().MoveTo(this->store_.LineStart(2) + 1, true);

    const auto rows = view.Rows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        std::int64_t top;
        std::size_t from, to;
        Unit fromX;
        std::size_t selectedFrom, selectedTo;
        Unit left, right;
    };
    const Expected expected[] = {
        {0, 3, 3, 30, 2, 3, -1, -15},     // past the end; the selected line break a blank wide
        {10, 5, 30, 50, 0, 30, -1, 101},  // wholly selected, held to the view
        {20, 2, 2, 20, 0, 1, -1, -45},    // the highlight starts left of the view
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PaintRow<Unit>& row = rows[i];
        const Expected& e = expected[i];
        EXPECT_EQ(row.line, i);
        EXPECT_EQ(row.start, this->store_.LineStart(i));
        EXPECT_EQ(row.top, e.top) << i;
        EXPECT_EQ(row.from, e.from) << i;
        EXPECT_EQ(row.to, e.to) << i;
        EXPECT_EQ(row.fromX, e.fromX) << i;
        EXPECT_TRUE(row.selected) << i;
        EXPECT_EQ(row.selectedFrom, e.selectedFrom) << i;
        EXPECT_EQ(row.selectedTo, e.selectedTo) << i;
        EXPECT_EQ(row.selectedLeft, e.left) << i;
        EXPECT_EQ(row.selectedRight, e.right) << i;
    }

    view.Cursor().MoveTo(1, false);
    for (const auto& row : view.Rows()) {
        EXPECT_FALSE(row.selected);
    }
}

TYPED_TEST(ReceiveViewTest, CaretIsKeptInViewWithMargins) {
    using Unit = TypeParam;
    auto& view = this->view_;
    this->Append(Lines(0, 10) + std::string(100, 'x') + "\r\n" + Lines(11, 20));
    view.ScrollTo(0, 0);
    const std::size_t longLine = this->store_.LineStart(10);
    struct Case {
        std::size_t offset;
        std::size_t firstLine;
        Unit scrollX;
    };
    const Case cases[] = {
        {longLine + 50, 6, 500 - 75},       // below and right: the line last in view, x 3/4 across
        {longLine + 52, 6, 500 - 75},       // still in view: nothing moves
        {longLine + 2, 6, 0},               // left of the view: a quarter of the width before it
        {this->store_.LineStart(2), 2, 0},  // above: the line first in view
    };
    for (const Case& c : cases) {
        this->MoveCaret(c.offset);
        EXPECT_EQ(view.FirstLine(), c.firstLine) << c.offset;
        EXPECT_EQ(view.ScrollX(), c.scrollX) << c.offset;
        EXPECT_TRUE(view.Caret().inView) << c.offset;
    }
}

// The system caret of a window stays inside it: out of view it is hidden at the nearest edge.
TYPED_TEST(ReceiveViewTest, TheCaretOutOfViewIsHeldToTheViewsEdge) {
    using Unit = TypeParam;
    auto& view = this->view_;
    this->Append(Lines(0, 10) + std::string(100, 'x'));
    const std::size_t longLine = this->store_.LineStart(10);
    struct Case {
        std::size_t caret;
        std::size_t firstLine;
        Unit scrollX;
        Unit x;
        std::int64_t top;
        Unit insideX;
        std::int64_t insideTop;
        bool inView;
    };
    const Case cases[] = {
        {longLine + 3, 6, 0, 30, 40, 30, 40, true},      {0, 6, 0, 0, -60, 0, 0, false},  // above
        {longLine + 3, 0, 0, 30, 100, 30, 40, false},                                     // below
        {longLine + 80, 6, 0, 800, 40, 99, 40, false},                                    // right
        {longLine + 3, 6, 200, -170, 40, 0, 40, false},                                   // left
        {longLine + 30, 6, 200, 100, 40, 99, 40, false},  // just past the right edge
    };
    for (const Case& c : cases) {
        view.Cursor().MoveTo(c.caret, false);
        view.ScrollTo(c.firstLine, c.scrollX);
        const CaretPlace<Unit> caret = view.Caret();
        const CaretPlace<Unit> inside = view.CaretInsideView();
        EXPECT_EQ(caret.x, c.x) << c.caret;
        EXPECT_EQ(caret.top, c.top) << c.caret;
        EXPECT_EQ(inside.x, c.insideX) << c.caret;
        EXPECT_EQ(inside.top, c.insideTop) << c.caret;
        EXPECT_EQ(caret.inView, c.inView) << c.caret;
        EXPECT_EQ(inside.inView, c.inView) << c.caret;
    }
}

TYPED_TEST(ReceiveViewTest, PointsFindTheirBytes) {
    using Unit = TypeParam;
    auto& view = this->view_;
    this->Append(Lines(0, 10) + "end");
    view.ScrollTo(3, 0);
    struct Case {
        Unit x;
        int y;
        std::size_t offset;
    };
    const std::size_t line3 = this->store_.LineStart(3);
    const Case cases[] = {
        {0, 0, line3},
        {14, 5, line3 + 1},
        {16, 9, line3 + 2},
        {0, 10, this->store_.LineStart(4)},
        {500, 0, line3 + 6},                    // beyond the line's end
        {0, -1, this->store_.LineStart(2)},     // above the view: the line before
        {0, -200, 0},                           // far above: the first line
        {0, 5000, this->store_.LineStart(10)},  // far below: the last line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.OffsetAt(c.x, c.y), c.offset) << c.x << "," << c.y;
    }
}

// Where text is drawn, for a screen reader's magnifier and highlight: each line of a range that
// reaches the view, held to it. The view is 45 pixels high here: four whole lines and half of a
// fifth.
TYPED_TEST(ReceiveViewTest, RangesAreBoxedLineByLineWhereTheyReachTheView) {
    using Unit = TypeParam;
    using Boxes = std::vector<ViewBox<Unit>>;
    auto& view = this->view_;
    const DisplayStore& store = this->store_;
    this->Append(Lines(0, 10) + std::string(30, 'x'));  // "line 3" is six bytes; line 10 is 30
    view.Resize(100, 45);
    const std::size_t l3 = store.LineStart(3);
    const std::size_t l4 = store.LineStart(4);
    const std::size_t l10 = store.LineStart(10);
    struct Case {
        const char* what;
        std::size_t firstLine;
        Unit scrollX;
        std::size_t begin, end;
        Boxes boxes;
    };
    const Case cases[] = {
        {"in a line", 3, 0, l4 + 1, l4 + 3, {{10, 10, 20, 10}}},
        {"a line with its break, and the next begun",
         3,
         0,
         l3,
         l4 + 2,
         {{0, 0, 70, 10}, {0, 10, 20, 10}}},
        {"from above the view to a line's start", 3, 0, 0, l4, {{0, 0, 70, 10}}},
        {"the half line at the bottom",
         3,
         0,
         store.LineStart(7),
         store.LineStart(7) + 1,
         {{0, 40, 10, 5}}},
        {"above the view", 3, 0, 0, store.LineStart(1), {}},
        {"below the view", 3, 0, store.LineStart(8), store.LineStart(9), {}},
        {"empty: the caret", 3, 0, l4 + 2, l4 + 2, {{20, 10, 1, 10}}},
        {"empty at a line's end", 3, 0, l4 + 6, l4 + 6, {{60, 10, 1, 10}}},
        {"empty out of view", 3, 0, l3 - 1, l3 - 1, {}},
        {"held to the sides", 6, 55, l10 + 2, l10 + 20, {{0, 40, 100, 5}}},
        {"empty, scrolled in", 6, 55, l10 + 10, l10 + 10, {{45, 40, 1, 5}}},
        {"empty, left of the view", 6, 55, l10 + 3, l10 + 3, {}},
        {"empty, right of the view", 6, 55, l10 + 16, l10 + 16, {}},
    };
    for (const Case& c : cases) {
        view.ScrollTo(c.firstLine, c.scrollX);
        EXPECT_EQ(view.RangeBoxes(c.begin, c.end, 1), c.boxes) << c.what;
    }

    // One character's box is not held to the view; a line break is an average character wide.
    view.ScrollTo(6, 55);
    EXPECT_EQ(view.CharacterBox(l10 + 10), (ViewBox<Unit>{45, 40, 10, 10}));
    EXPECT_EQ(view.CharacterBox(l4 + 6), (ViewBox<Unit>{5, -20, 10, 10}));
}

// A reader's tools bring a range into view: nothing moves when it is in view; otherwise its line
// comes to the edge asked for, as far as the text lets it.
TYPED_TEST(ReceiveViewTest, ScrollToShowBringsAnOffsetToTheEdgeAskedFor) {
    using Unit = TypeParam;
    auto& view = this->view_;
    this->Append(Lines(0, 10) + std::string(100, 'x') + "\r\n" + Lines(11, 20));
    const DisplayStore& store = this->store_;
    struct Case {
        std::size_t firstLine;
        std::size_t offset;
        ViewEdge edge;
        std::size_t shownFirstLine;
        Unit scrollX;
    };
    const Case cases[] = {
        {0, store.LineStart(2) + 3, ViewEdge::kTop, 0, 0},  // in view: nothing moves
        {0, store.LineStart(12), ViewEdge::kTop, 12, 0},
        {0, store.LineStart(12), ViewEdge::kBottom, 8, 0},
        {0, store.LineStart(12), ViewEdge::kNearest, 8, 0},
        {10, store.LineStart(7), ViewEdge::kTop, 7, 0},
        {10, store.LineStart(7), ViewEdge::kBottom, 3, 0},
        {10, store.LineStart(7), ViewEdge::kNearest, 7, 0},
        {10, store.LineStart(1), ViewEdge::kBottom, 0, 0},       // no further than the start
        {0, store.LineStart(19), ViewEdge::kTop, 16, 0},         // nor past the end
        {0, store.LineStart(10) + 50, ViewEdge::kTop, 10, 425},  // x 3/4 across
    };
    for (const Case& c : cases) {
        view.ScrollTo(c.firstLine, 0);
        view.ScrollToShow(c.offset, c.edge);
        EXPECT_EQ(view.FirstLine(), c.shownFirstLine) << c.firstLine << " " << c.offset;
        EXPECT_EQ(view.ScrollX(), c.scrollX) << c.firstLine << " " << c.offset;
    }
}

}  // namespace
}  // namespace korvel::core

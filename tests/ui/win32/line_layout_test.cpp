/*
 * Checks LineLayout's horizontal positions against the metrics set in SetUp: X and LineWidth,
 * NearestIndex for clicks, and IndexAtOrBefore for positions. The cases cover tabs, lines several
 * kStep long, text appended after a line was measured, and text replaced by Assign and then Reset.
 * Reference sums the widths plainly, so any index of a long line can be checked.
 */
#include "line_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::ui {
namespace {

// Every byte 10 pixels wide except 'i' (4); average 7, so tab stops every 56 pixels.
class LineLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<int, 256> advances{};
        advances.fill(10);
        advances['i'] = 4;
        layout_.SetMetrics(advances, 7);
    }

    // The position after `count` bytes of `text`, summed plainly.
    static std::int64_t Reference(const std::string& text, std::size_t count) {
        std::int64_t x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // A tab always jumps to the next multiple of 56, even from an exact stop: in "\t\tc",
            // 0 goes to 56, then to 112, and c ends at 122.
            x = text[i] == '\t' ? (x / 56 + 1) * 56 : x + (text[i] == 'i' ? 4 : 10);
        }
        return x;
    }

    core::DisplayStore store_;
    LineLayout layout_{store_};
};

TEST_F(LineLayoutTest, PositionsAreSumsOfAdvancesAndTabsReachTheNextStop) {
    // In "iAi" the widths are 4, 10 and 4, giving 18. In the last line "xxxxx\t", the tab goes
    // from 50 to 56.
    store_.Append("iAi\r\na\tb\r\n\t\tc\r\n" + std::string(5, 'x') + "\t");
    struct Case {
        std::size_t line, index;
        std::int64_t x;
    };
    const Case cases[] = {{0, 0, 0},  {0, 3, 18},  {1, 1, 10},  {1, 2, 56}, {1, 3, 66},
                          {2, 1, 56}, {2, 2, 112}, {2, 3, 122}, {3, 6, 56}};
    for (const Case& c : cases) {
        EXPECT_EQ(layout_.X(c.line, c.index), c.x) << c.line << ":" << c.index;
    }
    EXPECT_EQ(layout_.LineWidth(1), 66);
}

TEST_F(LineLayoutTest, ClicksFindTheNearestEdge) {
    store_.Append("a\tb");
    struct Case {
        std::int64_t x;
        std::size_t index;
    };
    // Edges at 0, 10, 56, 66.
    const Case cases[] = {{-5, 0}, {4, 0}, {6, 1}, {32, 1}, {34, 2}, {60, 2}, {62, 3}, {500, 3}};
    // The midpoint of 10 and 56 is 33, so 32 gives index 1 and 34 gives 2; points past either end
    // clamp to 0 and 3.
    for (const Case& c : cases) {
        EXPECT_EQ(layout_.NearestIndex(0, c.x), c.index) << c.x;
    }
}

TEST_F(LineLayoutTest, ALongLineAgreesWithThePlainSumWhileItGrows) {
    std::string text;
    for (std::size_t i = 0; i < 3 * LineLayout::kStep + 123; ++i) {
        // Tabs fall on every 97th byte and 'i' on the other multiples of 5, so positions are not a
        // plain multiple of the index.
        text += i % 97 == 0 ? '\t' : i % 5 == 0 ? 'i' : 'x';
    }
    store_.Append(text);
    const std::size_t probes[] = {0, 1, 4095, 4096, 4097, 8192, 10000, text.size()};
    for (std::size_t index : probes) {
        EXPECT_EQ(layout_.X(0, index), Reference(text, index)) << index;
        // At an exact edge, IndexAtOrBefore inverts X.
        EXPECT_EQ(layout_.IndexAtOrBefore(0, Reference(text, index)), index) << index;
    }
    // The line grows after it was measured: the index extends instead of going stale.
    const std::string more(2 * LineLayout::kStep, 'i');
    // No Reset here: the layout must extend its earlier measurement of the grown line.
    store_.Append(more);
    text += more;
    EXPECT_EQ(layout_.LineWidth(0), Reference(text, text.size()));
    EXPECT_EQ(layout_.IndexAtOrBefore(0, Reference(text, 5 * LineLayout::kStep)),
              5 * LineLayout::kStep);
}

TEST_F(LineLayoutTest, AReplacedTextIsMeasuredAfresh) {
    store_.Append(std::string(3 * LineLayout::kStep, 'x'));
    // 3·kStep bytes at 10 pixels each give 30·kStep; the cast keeps the product 64-bit.
    EXPECT_EQ(layout_.LineWidth(0), 30 * static_cast<std::int64_t>(LineLayout::kStep));
    store_.Assign(std::string(3 * LineLayout::kStep, 'i'));
    // The test calls Reset after Assign, before measuring again; 'i' at 4 pixels then gives
    // 12·kStep.
    layout_.Reset();
    EXPECT_EQ(layout_.LineWidth(0), 12 * static_cast<std::int64_t>(LineLayout::kStep));
}

}  // namespace
}  // namespace korvel::ui

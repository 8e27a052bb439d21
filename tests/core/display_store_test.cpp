#include "display_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace korvel::core {
namespace {

constexpr std::size_t kChunk = DisplayStore::kChunkSize;

TEST(DisplayStoreTest, EmptyTextIsOneEmptyLine) {
    DisplayStore display;
    EXPECT_EQ(display.LineCount(), 1u);
    EXPECT_EQ(display.LineLength(0), 0u);
    EXPECT_EQ(display.LongestLineLength(), 0u);
    EXPECT_TRUE(display.Spans().empty());
    EXPECT_EQ(display.Text(), "");
}

TEST(DisplayStoreTest, AppendIndexesLineFeedsAndExcludesTheLineBreakFromLengths) {
    DisplayStore display;
    display.Append("ab\r\ncde\nfg");
    display.AppendLineBreak();
    display.AppendByte('h');
    EXPECT_EQ(display.Text(), "ab\r\ncde\nfg\r\nh");
    ASSERT_EQ(display.LineCount(), 4u);
    EXPECT_EQ(display.LineStart(1), 4u);
    EXPECT_EQ(display.LineStart(2), 8u);
    EXPECT_EQ(display.LineStart(3), 12u);
    EXPECT_EQ(display.LineLength(0), 2u);
    EXPECT_EQ(display.LineLength(1), 3u);
    EXPECT_EQ(display.LineLength(2), 2u);
    EXPECT_EQ(display.LineLength(3), 1u);
    EXPECT_EQ(display.LongestLineLength(), 3u);
    // The open last line counts once it is the longest.
    display.Append("123456");
    EXPECT_EQ(display.LongestLineLength(), 7u);
}

// A CR at the end of one chunk and its LF at the start of the next still make one line break.
TEST(DisplayStoreTest, LineBreakAcrossAChunkBoundary) {
    DisplayStore display;
    display.Append(std::string(kChunk - 1, 'a'));
    display.Append("\r");
    display.Append("\nb");
    ASSERT_EQ(display.LineCount(), 2u);
    EXPECT_EQ(display.LineLength(0), kChunk - 1);
    EXPECT_EQ(display.LineStart(1), kChunk + 1);
    EXPECT_EQ(display.At(kChunk - 1), '\r');
    EXPECT_EQ(display.At(kChunk), '\n');
    EXPECT_EQ(display.Spans().size(), 2u);

    std::string copied = ">";
    display.CopyBytes(kChunk - 2, 10, copied);  // clamped to the end of the text
    EXPECT_EQ(copied, ">a\r\nb");
    display.CopyBytes(kChunk + 5, 1, copied);
    EXPECT_EQ(copied, ">a\r\nb");
}

TEST(DisplayStoreTest, SpansJoinToTheWholeTextAndAssignStartsOver) {
    DisplayStore display;
    std::string text;
    for (std::size_t i = 0; i < 2 * kChunk + 100; ++i) {
        text += static_cast<char>(i % 251);
    }
    display.Append(text);
    std::string joined;
    for (std::string_view span : display.Spans()) {
        joined += span;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(display.Spans().size(), 3u);

    display.Assign(" ");
    EXPECT_EQ(display.Text(), " ");
    EXPECT_EQ(display.Size(), 1u);
    EXPECT_EQ(display.LineCount(), 1u);
    EXPECT_EQ(display.LongestLineLength(), 1u);
}

// Each offset belongs to the line whose start is the last one at or before it: a line's CR LF is
// its own, and the end of the text (where a caret may stand) is on the last line.
TEST(DisplayStoreTest, LineOfAnOffset) {
    DisplayStore display;
    EXPECT_EQ(display.LineOf(0), 0u);
    EXPECT_EQ(display.LineOf(5), 0u);
    display.Append("ab\r\n\r\ncd");
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}, {100, 2},
    };
    for (const auto& [offset, line] : cases) {
        EXPECT_EQ(display.LineOf(offset), line) << offset;
    }
}

// The line index grows in blocks: lines on both sides of a block boundary, added both ways, keep
// their starts, and clearing starts the index over.
TEST(DisplayStoreTest, LineStartsAcrossIndexBlocks) {
    DisplayStore display;
    const std::size_t lines = LineIndex::kBlockSize + 3;
    for (std::size_t i = 1; i < lines; ++i) {
        if (i % 2 == 0) {
            display.AppendByte('x');
            display.AppendLineBreak();
        } else {
            display.Append("x\r\n");
        }
    }
    ASSERT_EQ(display.LineCount(), lines);
    for (std::size_t line : {LineIndex::kBlockSize - 2, LineIndex::kBlockSize - 1,
                             LineIndex::kBlockSize, LineIndex::kBlockSize + 1}) {
        EXPECT_EQ(display.LineStart(line), line * 3) << line;
        EXPECT_EQ(display.LineLength(line), 1u) << line;
        EXPECT_EQ(display.LineOf(line * 3), line);
        EXPECT_EQ(display.LineOf(line * 3 + 2), line);
    }
    EXPECT_EQ(display.LineLength(lines - 1), 0u);

    display.Assign("a\nb");
    ASSERT_EQ(display.LineCount(), 2u);
    EXPECT_EQ(display.LineStart(1), 2u);
}

}  // namespace
}  // namespace korvel::core

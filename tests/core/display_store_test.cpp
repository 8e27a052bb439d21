#include "display_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// Only CR LF breaks a line; a CR or an LF on its own is a character of its line. Lengths leave the
// CR LF out.
TEST(DisplayStoreTest, OnlyCrLfBreaksALine) {
    DisplayStore display;
    display.Append("ab\r\ncd\ne\rf");
    display.AppendLineBreak();
    display.AppendByte('h');
    EXPECT_EQ(display.Text(), "ab\r\ncd\ne\rf\r\nh");
    ASSERT_EQ(display.LineCount(), 3u);
    EXPECT_EQ(display.LineStart(1), 4u);
    EXPECT_EQ(display.LineStart(2), 12u);
    EXPECT_EQ(display.LineLength(0), 2u);
    EXPECT_EQ(display.LineLength(1), 6u);
    EXPECT_EQ(display.LineLength(2), 1u);
    EXPECT_EQ(display.LongestLineLength(), 6u);
    // The open last line counts once it is the longest.
    display.Append("123456");
    EXPECT_EQ(display.LongestLineLength(), 7u);
}

// The store keeps line breaks in its own way; every reader sees the text with CR LF, byte for
// byte, whatever piece of it is asked for.
TEST(DisplayStoreTest, ReadersSeeTheTextWithCrLf) {
    const std::string texts[] = {
        "",
        "\r\n",
        "\r\n\r\n\r\n",
        "a\r\r\n\nb\r\n",           // a CR before a break, an LF after it
        "\nx\ry\r\n\r\nlast line",  // lone LF and CR, an empty line, an open last line
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        DisplayStore display;
        display.Append(text);
        ASSERT_EQ(display.Size(), text.size());
        ASSERT_EQ(display.Text(), text);
        for (std::size_t offset = 0; offset < text.size(); ++offset) {
            ASSERT_EQ(display.At(offset), text[offset]) << offset;
        }
        for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
            for (std::size_t count = 0; count <= text.size() + 1; ++count) {
                std::string copied = ">";
                display.CopyBytes(offset, count, copied);
                ASSERT_EQ(copied, ">" + text.substr(std::min(offset, text.size()), count))
                    << offset << " " << count;
            }
        }
        std::string joined;
        for (std::string_view span : display.Spans()) {
            joined += span;
        }
        EXPECT_EQ(joined, text);
        // Each line starts after a CR LF and runs to the next one.
        std::size_t start = 0;
        for (std::size_t line = 0; line < display.LineCount(); ++line) {
            ASSERT_EQ(display.LineStart(line), start) << line;
            const std::size_t end = std::min(text.find("\r\n", start), text.size());
            ASSERT_EQ(display.LineLength(line), end - start) << line;
            start = end + 2;
        }
        EXPECT_GT(start, text.size());
    }
}

// A CR at the end of one append and its LF at the start of the next still make one line break,
// also where the CR fell at the end of a chunk or at the start of the next one.
TEST(DisplayStoreTest, LineBreakSplitBetweenAppends) {
    for (std::size_t before : {std::size_t{0}, kChunk - 1, kChunk}) {
        SCOPED_TRACE(before);
        DisplayStore display;
        display.Append(std::string(before, 'a'));
        display.Append("\r");
        display.Append("\nb\r");
        display.Append("\n");
        display.Append("c");
        const std::string expected = std::string(before, 'a') + "\r\nb\r\nc";
        ASSERT_EQ(display.Text(), expected);
        ASSERT_EQ(display.LineCount(), 3u);
        EXPECT_EQ(display.LineLength(0), before);
        EXPECT_EQ(display.LineStart(1), before + 2);
        EXPECT_EQ(display.LineStart(2), before + 5);
        EXPECT_EQ(display.At(before), '\r');
        EXPECT_EQ(display.At(before + 1), '\n');

        std::string copied = ">";
        display.CopyBytes(before + 1, 10, copied);  // clamped to the end of the text
        EXPECT_EQ(copied, ">\nb\r\nc");
        display.CopyBytes(expected.size(), 1, copied);
        EXPECT_EQ(copied, ">\nb\r\nc");
    }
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

    display.Assign("a\r\nb");
    ASSERT_EQ(display.LineCount(), 2u);
    EXPECT_EQ(display.LineStart(1), 3u);
}

// Entries are held as 32 bits from their block's first offset; a block whose offsets span more than
// that holds them in full, and the next block starts narrow again.
TEST(LineIndexTest, OffsetsBeyond32BitsWithinABlock) {
    constexpr std::uint64_t kFar = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 7;
    LineIndex index;
    std::vector<std::uint64_t> expected;
    const auto push = [&](std::uint64_t offset) {
        index.PushBack(offset);
        expected.push_back(offset);
    };
    push(5);
    push(6);
    push(5 + std::numeric_limits<std::uint32_t>::max());  // still fits
    push(kFar);                                           // does not: the block widens
    while (expected.size() < LineIndex::kBlockSize) {
        push(expected.back() + 3);
    }
    push(3 * kFar);  // the next block's first offset, far from the last
    push(3 * kFar + 1);
    ASSERT_EQ(index.Size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(index[i], expected[i]) << i;
    }
    EXPECT_EQ(index.Back(), 3 * kFar + 1);
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    index.PushBack(9);
    EXPECT_EQ(index[0], 9u);
}

}  // namespace
}  // namespace korvel::core

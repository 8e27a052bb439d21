#include "receive_poller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_ceiling.h"
#include "recording_library.h"

namespace korvel::core {
namespace {

struct PollCase {
    std::string name;
    std::int16_t comPort;
    std::vector<std::int16_t> codes;
    std::string textAfter;  // the display text starts as " "
    bool lineBreak;
    std::size_t codesLeft;  // codes still waiting in the library afterwards
};

const PollCase kPollCases[] = {
    {"CR becomes CR LF, LF is dropped", 1, {65, 13, 10, 66}, " A\r\nB", true, 0},
    {"lone LF", 1, {10}, " ", false, 0},
    {"lone CR", 1, {13}, " \r\n", true, 0},
    {"nothing waiting", 1, {}, " ", false, 0},
    {"byte 0 is kept", 2, {0, 65, 0}, std::string(" \0A\0", 4), false, 0},
    {"high bytes as they came", 7, {0xE1, 0xFF, 0x80}, " \xE1\xFF\x80", false, 0},
    {"a code above 255 ends the drain", 1, {65, 300, 66}, " A", false, 1},
    {"a code below -1 ends the drain", 1, {65, -2, 66}, " A", false, 1},
    {"no port", 0, {65, 13}, " ", false, 2},
    {"negative port", -1, {65}, " ", false, 1},
};

TEST(ReceivePollerTest, DrainsTheLibraryIntoTheDisplayText) {
    for (const PollCase& c : kPollCases) {
        SCOPED_TRACE(c.name);
        test::RecordingLibrary library;
        library.received.assign(c.codes.begin(), c.codes.end());
        DisplayStore display;
        display.Assign(" ");
        const PollResult result = PollReceived(library, c.comPort, display);
        EXPECT_EQ(display.Text(), c.textAfter);
        EXPECT_EQ(result.lineBreak, c.lineBreak);
        EXPECT_FALSE(result.budgetUsed);
        EXPECT_EQ(library.received.size(), c.codesLeft);
        if (c.comPort <= 0) {
            EXPECT_EQ(library.readByteCalls, 0u);
        } else {
            EXPECT_EQ(library.lastReadPort, c.comPort);
        }
    }
}

// Lines of varying length across several chunks of the store, with their line index.
TEST(ReceivePollerTest, DataSpanningSeveralChunksKeepsEveryByteAndLine) {
    test::RecordingLibrary library;
    std::string sent;
    std::string shown;
    std::vector<std::size_t> lengths;
    for (std::size_t line = 0; sent.size() < 2 * DisplayStore::kChunkSize + 12345; ++line) {
        const std::size_t length = (line * 7919) % 301;
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>('!' + (line + i) % 90);
        }
        sent += text + "\r\n";
        shown += text + "\r\n";
        lengths.push_back(length);
    }
    sent += "tail";
    shown += "tail";
    lengths.push_back(4);
    library.Receive(sent);

    DisplayStore display;
    const PollResult result = PollReceived(library, 1, display, std::chrono::hours(1));
    EXPECT_EQ(result.bytesRead, sent.size());
    ASSERT_EQ(display.Text(), shown);
    ASSERT_EQ(display.LineCount(), lengths.size());
    std::size_t start = 0;
    for (std::size_t line = 0; line < lengths.size(); ++line) {
        ASSERT_EQ(display.LineStart(line), start) << line;
        ASSERT_EQ(display.LineLength(line), lengths[line]) << line;
        start += lengths[line] + 2;
    }
    EXPECT_EQ(display.LongestLineLength(), 300u);
}

// A drain that runs out of time stops and takes the rest on the next tick; nothing is lost.
TEST(ReceivePollerTest, SpentBudgetLeavesTheRestForTheNextTick) {
    test::RecordingLibrary library;
    const std::string sent(20000, 'x');
    library.Receive(sent);
    DisplayStore display;
    const PollResult first = PollReceived(library, 1, display, std::chrono::nanoseconds(0));
    EXPECT_TRUE(first.budgetUsed);
    EXPECT_GT(first.bytesRead, 0u);
    EXPECT_LT(first.bytesRead, sent.size());
    EXPECT_EQ(display.Size(), first.bytesRead);

    while (!library.received.empty()) {
        PollReceived(library, 1, display, std::chrono::nanoseconds(0));
    }
    EXPECT_EQ(display.Text(), sent);
}

}  // namespace
}  // namespace korvel::core

namespace korvel::core {
namespace {

// Polls until the display says it is full or the library runs dry; the results of every poll.
std::vector<PollResult> PollUntilStopped(test::RecordingLibrary& library, DisplayStore& display) {
    std::vector<PollResult> results;
    do {
        results.push_back(PollReceived(library, 1, display));
    } while (results.back().bytesRead > 0 && !display.Full());
    return results;
}

// At its ceiling the pane takes no more: the rest waits in the library, the user is told once,
// and a clear lets reading go on.
TEST(ReceivePollerCeilingTest, StopsAtTheCeilingTellsOnceAndResumesAfterAClear) {
    const std::size_t indexBlock = LineIndex::kBlockSize * sizeof(std::uint32_t);
    struct Case {
        const char* name;
        char byte;            // the byte of the flood
        std::size_t ceiling;  // bytes of memory
        std::size_t taken;    // bytes of the flood taken before the pane is full
    } cases[] = {
        // Two chunks of text and the first index block.
        {"text", 'A', 2 * DisplayStore::kChunkSize + indexBlock, 2 * DisplayStore::kChunkSize - 1},
        // Line breaks fill the first index block; the next one would go past the ceiling.
        {"line breaks", '\r', DisplayStore::kChunkSize + indexBlock, LineIndex::kBlockSize - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string flood(3 * DisplayStore::kChunkSize, c.byte);
        test::RecordingLibrary library;
        library.stream = flood;
        DisplayStore display;
        display.SetCeiling(c.ceiling);
        display.Assign(" ");

        const std::vector<PollResult> results = PollUntilStopped(library, display);
        EXPECT_TRUE(display.Full());
        EXPECT_EQ(library.streamTaken, c.taken);
        EXPECT_LE(display.Memory(), c.ceiling);
        EXPECT_TRUE(results.back().filled);
        // Full, it reads nothing and says nothing more.
        const std::size_t calls = library.readByteCalls;
        const PollResult again = PollReceived(library, 1, display);
        EXPECT_EQ(again.bytesRead, 0u);
        EXPECT_FALSE(again.filled);
        EXPECT_EQ(library.readByteCalls, calls);
        for (std::size_t i = 0; i + 1 < results.size(); ++i) {
            EXPECT_FALSE(results[i].filled);
        }

        // Cleared, it reads on from where it stopped.
        display.Assign(" ");
        EXPECT_FALSE(display.Full());
        const PollResult resumed = PollReceived(library, 1, display);
        EXPECT_GT(resumed.bytesRead, 0u);
        EXPECT_EQ(library.streamTaken, c.taken + resumed.bytesRead);
    }
}

TEST(PaneCeilingTest, TheLeastShareOfEachLimit) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const struct {
        const char* name;
        MemoryLimits limits;
        std::size_t ceiling;
    } cases[] = {
        {"no limit known", {}, SIZE_MAX},
        {"a quarter of the machine", {8192 * kMiB, 0, 0, 0}, 2048 * kMiB},
        {"half the free address space less 256 MiB",
         {8192 * kMiB, 1200 * kMiB, 400 * kMiB, 0},
         272 * kMiB},
        {"a quarter of the group", {8192 * kMiB, 0, 0, 1024 * kMiB}, 256 * kMiB},
        {"the address space all mapped", {8192 * kMiB, 500 * kMiB, 600 * kMiB, 0}, 4 * kMiB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaneCeiling(c.limits), c.ceiling) << c.name;
    }
}

}  // namespace
}  // namespace korvel::core

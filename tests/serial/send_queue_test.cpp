// The queue between SENDBYTE, DTR and RTS and the port's thread: order, the bound, line changes
// among the bytes, and a device that is away.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "send_queue.h"

namespace korvel::serial {
namespace {

// Everything the port's thread would do with the queue, in order: "B<byte>" for a byte written,
// "DTR1" and the like for a line switched.
std::vector<std::string> Drain(SendQueue& queue) {
    std::vector<std::string> done;
    for (;;) {
        if (const auto change = queue.TakeLine()) {
            done.push_back(std::string(change->line == ModemLine::kDtr ? "DTR" : "RTS") +
                           (change->on ? "1" : "0"));
            continue;
        }
        std::uint8_t bytes[3];
        // A few at a time, as a device that takes little does.
        const std::size_t count = queue.PeekBytes(bytes, sizeof bytes);
        if (count == 0) {
            return done;
        }
        for (std::size_t i = 0; i < count; ++i) {
            done.push_back("B" + std::to_string(bytes[i]));
        }
        queue.Consume(count);
    }
}

TEST(SendQueue, BytesAndLineChangesLeaveInTheOrderAsked) {
    SendQueue queue;
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    queue.PushLine({ModemLine::kDtr, true});
    for (std::uint8_t byte : {1, 2, 3, 4}) {
        EXPECT_EQ(queue.PushByte(byte), SendQueue::Push::kQueued);
    }
    queue.PushLine({ModemLine::kRts, false});
    queue.PushByte(5);
    EXPECT_EQ(wakes, 7);
    EXPECT_EQ(Drain(queue),
              (std::vector<std::string>{"DTR1", "B1", "B2", "B3", "B4", "RTS0", "B5"}));
    EXPECT_TRUE(queue.Empty());
}

// Changes of one line that wait with no byte between them count once, as the last one asked;
// a change of the other line in between keeps its place.
TEST(SendQueue, WaitingChangesOfOneLineCountAsTheLast) {
    SendQueue queue;
    queue.PushByte(1);
    queue.PushLine({ModemLine::kDtr, true});
    queue.PushLine({ModemLine::kRts, true});
    queue.PushLine({ModemLine::kDtr, false});
    queue.PushByte(2);
    queue.PushLine({ModemLine::kDtr, true});
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"B1", "DTR0", "RTS1", "B2", "DTR1"}));
}

TEST(SendQueue, FullQueueDropsAndSaysSoOncePerStretch) {
    SendQueue queue;
    for (std::size_t i = 0; i < SendQueue::kLimit; ++i) {
        ASSERT_EQ(queue.PushByte(static_cast<std::uint8_t>(i)), SendQueue::Push::kQueued);
    }
    EXPECT_EQ(queue.PushByte(0xAA), SendQueue::Push::kFull);
    EXPECT_EQ(queue.PushByte(0xBB), SendQueue::Push::kStillFull);
    // A line change is never dropped: the close's DTR 0 and RTS 0 must reach the device.
    queue.PushLine({ModemLine::kDtr, false});

    std::uint8_t first[2];
    ASSERT_EQ(queue.PeekBytes(first, 2), 2u);
    queue.Consume(2);
    EXPECT_EQ(queue.PushByte(0xCC), SendQueue::Push::kQueued);
    EXPECT_EQ(queue.PushByte(0xDD), SendQueue::Push::kQueued);
    EXPECT_EQ(queue.PushByte(0xEE), SendQueue::Push::kFull) << "a new stretch";

    const auto done = Drain(queue);
    ASSERT_EQ(done.size(), SendQueue::kLimit + 1);
    EXPECT_EQ(done[0], "B2");
    EXPECT_EQ(done[SendQueue::kLimit - 3], "B255");  // the last of the first bytes
    EXPECT_EQ(done[SendQueue::kLimit - 2], "DTR0");
    EXPECT_EQ(done[SendQueue::kLimit - 1], "B204");
    EXPECT_EQ(done[SendQueue::kLimit], "B221");
}

TEST(SendQueue, AwayDeviceDropsBytesAndRemembersLines) {
    SendQueue queue;
    queue.PushByte(1);
    queue.PushLine({ModemLine::kRts, true});
    queue.SetPresent(false);
    EXPECT_TRUE(queue.Empty()) << "what waited for the gone device is dropped";
    EXPECT_EQ(queue.PushByte(2), SendQueue::Push::kAway);
    queue.PushLine({ModemLine::kDtr, false});
    EXPECT_TRUE(queue.Empty());
    const auto wanted = queue.WantedLines();
    EXPECT_EQ(wanted[0], false);
    EXPECT_EQ(wanted[1], true);

    queue.SetPresent(true);
    queue.PushByte(3);
    EXPECT_EQ(Drain(queue), std::vector<std::string>{"B3"});
    queue.Clear();
    EXPECT_EQ(queue.WantedLines()[0], std::nullopt);
}

// A close that could not write every byte in time still switches the lines that waited.
TEST(SendQueue, DroppingBytesKeepsTheLineChanges) {
    SendQueue queue;
    queue.PushByte(1);
    queue.PushLine({ModemLine::kDtr, false});
    queue.PushByte(2);
    queue.PushLine({ModemLine::kRts, false});
    EXPECT_EQ(queue.DropBytes(),
              (std::vector<LineChange>{{ModemLine::kDtr, false}, {ModemLine::kRts, false}}));
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
}  // namespace korvel::serial

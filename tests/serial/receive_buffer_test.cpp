#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "receive_buffer.h"

namespace korvel::serial {
namespace {

std::uint8_t PatternByte(std::size_t index) {
    return static_cast<std::uint8_t>(index % 251);
}

// A reader thread appends chunks of uneven size while the caller takes bytes at the same time:
// every byte arrives once, in order.
TEST(ReceiveBuffer, KeepsOrderWhileBothSidesRun) {
    constexpr std::size_t kTotal = 2 * 1024 * 1024;
    ReceiveBuffer buffer;
    std::thread reader([&] {
        std::vector<std::uint8_t> chunk;
        for (std::size_t sent = 0, size = 1; sent < kTotal; size = size * 7 % 5003 + 1) {
            chunk.clear();
            for (std::size_t i = 0; i < size && sent < kTotal; ++i, ++sent) {
                chunk.push_back(PatternByte(sent));
            }
            buffer.Append(chunk.data(), chunk.size());
        }
    });
    std::size_t received = 0;
    std::size_t wrong = 0;
    while (received < kTotal) {
        const int byte = buffer.Next();
        if (byte < 0) {
            std::this_thread::yield();
            continue;
        }
        wrong += byte != PatternByte(received);
        ++received;
    }
    reader.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(buffer.Next(), -1);
}

// One append of several blocks' worth, then more: the bytes come out in order, once.
TEST(ReceiveBuffer, AppendsLargerThanABlockKeepOrder) {
    constexpr std::size_t kLarge = 3 * ReceiveBuffer::kBlockSize + 5;
    std::vector<std::uint8_t> bytes(kLarge + 10);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = PatternByte(i);
    }
    ReceiveBuffer buffer;
    buffer.Append(bytes.data(), 1);
    buffer.Append(bytes.data() + 1, kLarge - 1);
    EXPECT_EQ(buffer.Next(), PatternByte(0));
    buffer.Append(bytes.data() + kLarge, 10);
    std::size_t wrong = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        wrong += buffer.Next() != PatternByte(i);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(buffer.Next(), -1);
    buffer.Append(bytes.data(), 2);
    EXPECT_EQ(buffer.Next(), PatternByte(0));
    EXPECT_EQ(buffer.Next(), PatternByte(1));
    EXPECT_EQ(buffer.Next(), -1);
}

// Appends say full from the one that reaches the high-water mark on, and the wake-up comes once,
// at the block change where the caller has taken the bytes waiting down to the low-water mark;
// the buffer then has room again. Nothing appended past the mark is dropped.
TEST(ReceiveBuffer, FullAtHighWaterWakesAtLowWater) {
    std::vector<std::uint8_t> chunk(5000);
    ReceiveBuffer buffer;
    std::size_t appended = 0;
    std::size_t read = 0;
    std::vector<std::size_t> wakes;  // the bytes waiting at each wake-up
    buffer.SetWake([&] { wakes.push_back(appended - read); });
    auto append = [&](std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            chunk[i] = PatternByte(appended + i);
        }
        appended += size;
        return buffer.Append(chunk.data(), size);
    };

    while (append(chunk.size())) {
        ASSERT_LT(appended, ReceiveBuffer::kHighWater);
    }
    EXPECT_GE(appended, ReceiveBuffer::kHighWater);
    EXPECT_TRUE(buffer.Full());
    EXPECT_EQ(buffer.Waiting(), appended);
    EXPECT_FALSE(append(1)) << "still full past the mark";

    std::size_t wrong = 0;
    for (int byte = buffer.Next(); byte >= 0; byte = buffer.Next()) {
        wrong += byte != PatternByte(read);
        if (++read == ReceiveBuffer::kHighWater - ReceiveBuffer::kLowWater) {
            EXPECT_TRUE(wakes.empty()) << "woken above the low-water mark";
            EXPECT_TRUE(buffer.Full());
        }
    }
    EXPECT_EQ(read, appended);
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_GT(wakes[0], ReceiveBuffer::kLowWater);
    EXPECT_LE(wakes[0], ReceiveBuffer::kLowWater + ReceiveBuffer::kBlockSize);
    EXPECT_FALSE(buffer.Full());
    EXPECT_TRUE(append(chunk.size()));
    EXPECT_EQ(buffer.Waiting(), chunk.size());
}

TEST(ReceiveBuffer, ClearDropsTakenAndGatheredBytes) {
    ReceiveBuffer buffer;
    const std::uint8_t bytes[] = {1, 2, 3};
    buffer.Append(bytes, 3);
    EXPECT_EQ(buffer.Next(), 1);
    buffer.Append(bytes, 3);
    buffer.Clear();
    EXPECT_EQ(buffer.Next(), -1);
    buffer.Append(bytes + 2, 1);
    EXPECT_EQ(buffer.Next(), 3);
    EXPECT_EQ(buffer.Next(), -1);
}

}  // namespace
}  // namespace korvel::serial

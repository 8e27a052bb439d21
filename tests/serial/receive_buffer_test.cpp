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

// A device that sends faster than the caller reads, played on a pseudo-terminal against a port of
// the library: the port holds about its high-water mark, the rest waits in the kernel, which holds
// the device back, and nothing is lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "line_settings.h"
#include "port_slot.h"
#include "pty_pair.h"

namespace korvel::serial {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kTotal = 40 * 1024 * 1024;
// What the port may hold: the mark, plus the rest of the read that reached it.
constexpr std::size_t kMostHeld = ReceiveBuffer::kHighWater + ReceiveBuffer::kBlockSize;

std::uint8_t PatternByte(std::size_t index) {
    return static_cast<std::uint8_t>(index % 251);
}

class PortBacklog : public ::testing::Test {
protected:
    void SetUp() override {
        capture_.emplace();
        PortOptions options;
        options.trace = Trace(true, 1);
        const OpenFailure failure =
            slot_.Open(pty_.SlavePath(), *ReadLineSettings(115200, 0, 8, 0), options);
        ASSERT_FALSE(failure) << Describe(failure);
        pty_.ReleaseSlave();
        device_ = std::thread([this] { Send(); });
    }
    void TearDown() override {
        stop_ = true;
        device_.join();
        slot_.Close();
    }

    // The device writes kTotal pattern bytes as fast as the line takes them.
    void Send() {
        std::vector<std::uint8_t> bytes(64 * 1024);
        while (sent_ < kTotal && !stop_) {
            const std::size_t size = std::min(bytes.size(), kTotal - sent_);
            for (std::size_t i = 0; i < size; ++i) {
                bytes[i] = PatternByte(sent_ + i);
            }
            const ssize_t count = write(pty_.Master(), bytes.data(), size);
            if (count > 0) {
                sent_ += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EAGAIN) {
                heldBack_ = true;
                pollfd wait{pty_.Master(), POLLOUT, 0};
                poll(&wait, 1, 20);
            } else if (count < 0 && errno != EINTR) {
                return;  // unplugged
            }
        }
    }

    // Waits, reading nothing, until the device has been held back at the port's mark.
    void WaitHeldBack() {
        for (int tries = 0; tries < 200 && slot_.Waiting() < ReceiveBuffer::kHighWater; ++tries) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_GE(slot_.Waiting(), ReceiveBuffer::kHighWater);
        std::size_t before = sent_;
        for (int tries = 0; tries < 50; ++tries) {
            std::this_thread::sleep_for(100ms);
            if (heldBack_ && sent_ == before) {
                break;
            }
            before = sent_;
        }
        EXPECT_TRUE(heldBack_) << "the device never found the line full";
        EXPECT_EQ(sent_, before) << "the device still sends";
    }

    test::PtyPair pty_;
    std::optional<test::StderrCapture> capture_;  // the port's trace
    PortSlot slot_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> heldBack_{false};
    std::atomic<bool> stop_{false};
    std::thread device_;
};

TEST_F(PortBacklog, FastDeviceIsHeldBackAndLosesNothing) {
    WaitHeldBack();
    const std::size_t held = slot_.Waiting();
    EXPECT_LE(held, kMostHeld);
    EXPECT_LT(sent_, kTotal);
    // The rest of what was sent waits in the kernel's few kilobytes.
    EXPECT_LT(sent_ - held, std::size_t{1024 * 1024});

    std::size_t received = 0;
    std::size_t wrong = 0;
    std::size_t mostHeld = held;
    auto lastByte = std::chrono::steady_clock::now();
    while (received < kTotal && std::chrono::steady_clock::now() - lastByte < 5s) {
        const int byte = slot_.Read();
        if (byte < 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        lastByte = std::chrono::steady_clock::now();
        wrong += static_cast<std::uint8_t>(byte) != PatternByte(received);
        if (++received % ReceiveBuffer::kBlockSize == 0) {
            mostHeld = std::max(mostHeld, slot_.Waiting());
        }
    }
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(mostHeld, kMostHeld) << "held more while read";
    EXPECT_EQ(slot_.Read(), -1);

    const auto lines = capture_->Take();
    const int paused = test::FindLine(lines, "librs232: COM1: reading paused: 8 MiB wait");
    EXPECT_GE(paused, 0);
    EXPECT_GT(test::FindLine(lines, "librs232: COM1: reading resumed", paused), paused);
}

// A device pulled out while the port holds it back is let go at once; the bytes the port took
// stay readable.
TEST_F(PortBacklog, DeviceUnpluggedWhileHeldBackIsLetGo) {
    WaitHeldBack();
    const std::size_t held = slot_.Waiting();
    stop_ = true;
    device_.join();
    pty_.Unplug();
    device_ = std::thread([] {});

    for (int tries = 0; tries < 200 && test::DescriptorsOn(pty_.SlavePath()) > 0; ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(test::DescriptorsOn(pty_.SlavePath()), 0) << "the gone device is closed at once";

    std::size_t received = 0;
    std::size_t wrong = 0;
    for (int byte = slot_.Read(); byte >= 0; byte = slot_.Read()) {
        wrong += static_cast<std::uint8_t>(byte) != PatternByte(received++);
    }
    EXPECT_GE(received, held);
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace korvel::serial

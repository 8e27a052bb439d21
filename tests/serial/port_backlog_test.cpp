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
                ++refused_;
                pollfd wait{pty_.Master(), POLLOUT, 0};
                poll(&wait, 1, 20);
            } else if (count < 0 && errno != EINTR) {
                return;  // unplugged
            }
        }
    }

    // Waits, reading nothing, until the device has been held back at the port's mark.
    //
    // The wait ends on what is meant, not after a set time: a sanitizer build on a busy machine
    // may take far longer than usual to move 8 MiB through a pseudo-terminal. The bound only ends
    // a hang: the port has taken nothing for kStuck.
    void WaitHeldBack() {
        std::size_t waiting = slot_.Waiting();
        for (auto lastGrowth = Clock::now();
             waiting < ReceiveBuffer::kHighWater && Clock::now() - lastGrowth < kStuck;) {
            std::this_thread::sleep_for(50ms);
            const std::size_t now = slot_.Waiting();
            if (now > waiting) {
                lastGrowth = Clock::now();
            }
            waiting = now;
        }
        ASSERT_GE(waiting, ReceiveBuffer::kHighWater) << "the port took nothing for a minute";
        // Held back: the device keeps trying and the line keeps refusing it. The device found
        // the line full long before (it outpaces the port from its first write), so a refusal
        // counts only from here on, and a pause in which the device did not even try (it was
        // not scheduled) proves nothing: the count must rise while the device sends nothing.
        const auto start = Clock::now();
        bool held = false;
        while (!held && Clock::now() - start < kStuck) {
            const std::size_t sentBefore = sent_;
            const std::size_t refusedBefore = refused_;
            std::this_thread::sleep_for(100ms);
            held = sent_ == sentBefore && refused_ >= refusedBefore + 3;
        }
        EXPECT_TRUE(held) << "the device still sends, or never finds the line full (" << sent_
                          << " bytes sent)";
    }

    using Clock = std::chrono::steady_clock;
    // Bounds a wait only against a hang, never the speed of the machine.
    static constexpr auto kStuck = 60s;

    test::PtyPair pty_;
    std::optional<test::StderrCapture> capture_;  // the port's trace
    PortSlot slot_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> refused_{0};  // writes the line refused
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
    auto lastByte = Clock::now();
    while (received < kTotal && Clock::now() - lastByte < kStuck) {
        const int byte = slot_.Read();
        if (byte < 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        lastByte = Clock::now();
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

    // Without any call from the caller; how soon depends on the machine, so the wait is bounded
    // only against a hang.
    for (const auto start = Clock::now();
         test::DescriptorsOn(pty_.SlavePath()) > 0 && Clock::now() - start < kStuck;) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(test::DescriptorsOn(pty_.SlavePath()), 0) << "the gone device is still open";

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

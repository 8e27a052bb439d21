#include "stream_mode.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <vector>

#include "stop_signal.h"

namespace korvel::device {
namespace {

using Clock = std::chrono::steady_clock;

// Paces a rate with a token bucket holding at most a twentieth of a second's worth, so a pause
// never turns into a burst.
class Pacer {
public:
    explicit Pacer(std::optional<std::uint64_t> rate)
        : rate_(rate ? static_cast<double>(*rate) : 0),
          burst_(std::max(1.0, rate_ / 20)),
          last_(Clock::now()) {}

    // How many bytes may go now; with no rate, all of `wanted`.
    std::size_t Allowed(std::size_t wanted) {
        if (rate_ == 0) {
            return wanted;
        }
        const auto now = Clock::now();
        tokens_ =
            std::min(burst_, tokens_ + rate_ * std::chrono::duration<double>(now - last_).count());
        last_ = now;
        return std::min(wanted, static_cast<std::size_t>(tokens_));
    }
    void Spend(std::size_t n) { tokens_ -= static_cast<double>(n); }
    // Milliseconds until the next byte may go.
    int WaitMs() const {
        return rate_ == 0 ? 1
                          : std::clamp(static_cast<int>((1 - tokens_) * 1000 / rate_) + 1, 1, 100);
    }

private:
    double rate_;
    double burst_;
    double tokens_ = 0;
    Clock::time_point last_;
};

// Reads and counts whatever the terminal sent.
void Discard(PseudoTerminal& port, Traffic& traffic) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = port.Read(buffer);
        if (n <= 0) {
            return;
        }
        traffic.received += static_cast<std::uint64_t>(n);
    }
}

}  // namespace

StreamResult RunStream(PseudoTerminal& port, ByteSource& source, const StreamSettings& settings,
                       std::ostream& log) {
    StreamResult result;
    Traffic& traffic = result.traffic;
    Pacer pacer(settings.rate);
    std::vector<char> buffer(64 * 1024);
    std::size_t begin = 0;
    std::size_t end = 0;
    bool sourceDone = false;

    while (!StopRequested()) {
        if (begin == end && !sourceDone) {
            std::size_t want = buffer.size();
            if (settings.limit) {
                want = static_cast<std::size_t>(
                    std::min<std::uint64_t>(want, *settings.limit - traffic.sent));
            }
            const std::ptrdiff_t n = want == 0 ? 0 : source.Read({buffer.data(), want});
            if (n < 0) {
                result.error = source.Error();
                return result;
            }
            begin = 0;
            end = static_cast<std::size_t>(n);
            if (n == 0) {
                sourceDone = true;
                log << "done: sent " << traffic.sent << " bytes; Ctrl+C stops the device"
                    << std::endl;
            }
        }
        // Wait for room only when a byte may go now; otherwise just listen until it may.
        const std::size_t allowed = pacer.Allowed(end - begin);
        const bool sending = allowed > 0;
        const short events = static_cast<short>(POLLIN | (sending ? POLLOUT : 0));
        const int timeoutMs = sending ? 100 : (begin < end ? pacer.WaitMs() : 500);
        if (port.WaitFor(events, timeoutMs) != PseudoTerminal::Wait::kReady) {
            continue;
        }
        Discard(port, traffic);
        if (!sending) {
            continue;
        }
        const ssize_t n = port.Write({buffer.data() + begin, allowed});
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            result.error = std::string("cannot write to the device: ") + std::strerror(errno);
            return result;
        }
        if (n > 0) {
            begin += static_cast<std::size_t>(n);
            traffic.sent += static_cast<std::uint64_t>(n);
            pacer.Spend(static_cast<std::size_t>(n));
        }
    }
    return result;
}

}  // namespace korvel::device

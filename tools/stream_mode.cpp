#include "stream_mode.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <utility>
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

// One run of a stream mode: the bytes read from the source and not yet sent, and the pace.
class Stream {
public:
    Stream(PseudoTerminal& port, ByteSource& source, const StreamSettings& settings,
           std::ostream& log)
        : port_(port), source_(source), settings_(settings), log_(log), pacer_(settings.rate) {}

    // Reads on from the source once everything read so far has gone. False when the source
    // failed.
    bool Refill() {
        if (begin_ < end_ || sourceDone_) {
            return true;
        }
        std::size_t want = buffer_.size();
        if (settings_.limit) {
            want = static_cast<std::size_t>(
                std::min<std::uint64_t>(want, *settings_.limit - result_.traffic.sent));
        }
        const std::ptrdiff_t n = want == 0 ? 0 : source_.Read({buffer_.data(), want});
        if (n < 0) {
            result_.error = source_.Error();
            return false;
        }
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        if (n == 0) {
            sourceDone_ = true;
            log_ << "done: sent " << result_.traffic.sent << " bytes; Ctrl+C stops the device"
                 << std::endl;
        }
        return true;
    }

    // Waits a little for the terminal, reads what it sent, and writes what the pace allows.
    // False when writing failed.
    bool Send() {
        // Wait for room only when a byte may go now; otherwise just listen until it may.
        const std::size_t allowed = pacer_.Allowed(end_ - begin_);
        const bool sending = allowed > 0;
        const short events = static_cast<short>(POLLIN | (sending ? POLLOUT : 0));
        const int timeoutMs = sending ? 100 : (begin_ < end_ ? pacer_.WaitMs() : 500);
        if (port_.WaitFor(events, timeoutMs) != PseudoTerminal::Wait::kReady) {
            return true;
        }
        Discard(port_, result_.traffic);
        if (!sending) {
            return true;
        }
        const ssize_t n = port_.Write({buffer_.data() + begin_, allowed});
        if (n < 0 && errno != EAGAIN) {
            result_.error = std::string("cannot write to the device: ") + std::strerror(errno);
            return false;
        }
        if (n > 0) {
            begin_ += static_cast<std::size_t>(n);
            result_.traffic.sent += static_cast<std::uint64_t>(n);
            pacer_.Spend(static_cast<std::size_t>(n));
        }
        return true;
    }

    StreamResult& Result() { return result_; }

private:
    PseudoTerminal& port_;
    ByteSource& source_;
    const StreamSettings& settings_;
    std::ostream& log_;
    Pacer pacer_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool sourceDone_ = false;
    StreamResult result_;
};

}  // namespace

StreamResult RunStream(PseudoTerminal& port, ByteSource& source, const StreamSettings& settings,
                       std::ostream& log) {
    Stream stream(port, source, settings, log);
    while (!StopRequested() && stream.Refill() && stream.Send()) {
    }
    return std::move(stream.Result());
}

}  // namespace korvel::device

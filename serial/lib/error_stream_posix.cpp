#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "error_stream.h"

namespace korvel::serial {

namespace {

// How often a write that waits for room looks whether it should give up.
constexpr int kPollMilliseconds = 100;

// A write to a pipe whose reader has gone raises SIGPIPE in the writing thread. Blocked in this
// one, it stays with the thread and is taken here, so the write only fails with EPIPE, whatever
// the program does with SIGPIPE.
void TakeBrokenPipeSignal() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const timespec none{};
    while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
    }
}

bool BlockBrokenPipeSignal() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    return pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr) == 0;
}

}  // namespace

bool WriteStandardError(std::string_view text, const std::atomic<bool>& stop) {
    thread_local const bool blocked = BlockBrokenPipeSignal();
    if (!blocked) {
        return false;  // a write could end the program
    }
    while (!text.empty()) {
        // The write waits only here, where it can give up: a pipe that polls writable takes
        // PIPE_BUF bytes without waiting, and a line is shorter than that.
        pollfd stream{STDERR_FILENO, POLLOUT, 0};
        const int ready = poll(&stream, 1, kPollMilliseconds);
        if (stop) {
            return false;
        }
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        const std::size_t piece = std::min<std::size_t>(text.size(), PIPE_BUF);
        const ssize_t written = ::write(STDERR_FILENO, text.data(), piece);
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (written <= 0) {
            if (errno == EPIPE) {
                TakeBrokenPipeSignal();
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

ErrorStream& StandardErrorStream() {
    // Destroyed when the library is unloaded: its thread must not outlive the library's code.
    // Its end waits at most a moment for the stream.
    static ErrorStream stream(WriteStandardError);
    return stream;
}

}  // namespace korvel::serial

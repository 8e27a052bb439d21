#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "quit_signals.h"
#include "retry_posix.h"
#include "unique_fd_posix.h"

namespace korvel::ui {

namespace {

constexpr std::array<int, 4> kQuitSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The writing end, for the handler; -1 while no object listens.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void OnQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto number = static_cast<std::uint8_t>(signalNumber);
    // Non-blocking: with the pipe full, a request is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

}  // namespace

struct QuitSignals::Pipe {
    platform::UniqueFd read;
    platform::UniqueFd write;
    // Declared after the descriptors, so it goes before they are closed.
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, kQuitSignals.size()> previous{};
    bool requested = false;
};

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    pipe_ = std::make_unique<Pipe>();
    pipe_->read = platform::UniqueFd(ends[0]);
    pipe_->write = platform::UniqueFd(ends[1]);
    writeEnd = pipe_->write.Get();

    pipe_->notifier = std::make_unique<QSocketNotifier>(pipe_->read.Get(), QSocketNotifier::Read);
    connect(pipe_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint8_t number = 0;
        while (platform::RetryOnEintr([&] { return ::read(pipe_->read.Get(), &number, 1); }) == 1) {
            if (!pipe_->requested) {
                pipe_->requested = true;
                emit Requested(number);
            }
        }
    });

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the same signal once more takes its default action and ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &pipe_->previous[i]);
        // A signal ignored from the start stays ignored: whoever started the program asked for
        // that (nohup for a logout's SIGHUP, a shell for a background job's SIGINT).
        if (pipe_->previous[i].sa_handler != SIG_IGN) {
            ::sigaction(kQuitSignals[i], &action, nullptr);
        }
    }
}

QuitSignals::~QuitSignals() {
    if (pipe_) {
        for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
            ::sigaction(kQuitSignals[i], &pipe_->previous[i], nullptr);
        }
        writeEnd = -1;
    }
}

bool QuitSignals::Listening() const {
    return pipe_ != nullptr;
}

}  // namespace korvel::ui

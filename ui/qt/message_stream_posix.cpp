/*
 * Implements MessageStream with a detached thread. Write escapes a line, pushes it into a bounded
 * LineQueue and counts it as queued. The thread waits until queued passes done, takes the waiting
 * lines, writes each to the standard error descriptor and counts it done, then reports any dropped
 * lines. WaitUntilWritten waits on the same condition variable until done reaches the count it saw
 * on entry.
 */
#include <unistd.h>

#include <QString>
#include <QtMessageHandler>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "line_queue.h"
#include "message_stream.h"
#include "visible_text.h"

namespace korvel::ui {

namespace {

constexpr std::size_t kCapacity = 256;

// Loops because write may take only part of the text. An interrupted call is retried; an error or
// a zero-byte write gives up, and the caller counts the line as dropped.
bool WriteAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    MessageStream& stream = MessageStream::Instance();
    stream.Write(qFormatLogMessage(type, context, message).toStdString());
    if (type == QtFatalMsg) {
        // Qt ends the program after this; the line gets a moment to go out first.
        stream.WaitUntilWritten(std::chrono::seconds(1));
    }
}

}  // namespace

struct MessageStream::State {
    platform::LineQueue queue{kCapacity};
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t queued = 0;  // lines taken into the queue, under `mutex`
    std::uint64_t done = 0;    // of those, written or dropped, under `mutex`

    void Serve() {
        std::uint64_t unsaid = 0;  // lines dropped that no line has told of yet
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return done < queued; });
            }
            platform::LineQueue::Taken taken = queue.Take();
            for (const std::string& line : taken.lines) {
                if (!WriteAll(line)) {
                    ++unsaid;
                }
                // done grows per line, not per batch, so a waiter returns as soon as the lines it
                // waited for are out.
                const std::lock_guard lock(mutex);
                ++done;
                changed.notify_all();
            }
            unsaid += taken.dropped;
            // When the report itself fails, the count carries over into the next one: 3 lost now
            // and 2 later read "5 lines dropped".
            if (unsaid != 0 && WriteAll("korvel: " + std::to_string(unsaid) + " lines dropped\n")) {
                unsaid = 0;
            }
        }
    }
};

MessageStream::MessageStream() : state_(new State) {
    std::thread([state = state_] { state->Serve(); }).detach();
}

MessageStream& MessageStream::Instance() {
    static MessageStream* const stream = new MessageStream;
    return *stream;
}

bool MessageStream::Write(const std::string& line) {
    const bool queued = state_->queue.Push(platform::VisibleText(line) + "\n");
    if (queued) {
        const std::lock_guard lock(state_->mutex);
        ++state_->queued;
    }
    // Notifies even for a dropped line; the thread's wait ignores that, because queued did not
    // grow.
    state_->changed.notify_all();
    return queued;
}

bool MessageStream::WaitUntilWritten(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    const std::uint64_t target = state_->queued;
    return state_->changed.wait_for(lock, timeout, [&] { return state_->done >= target; });
}

void MessageStream::TakeQtMessages() {
    qInstallMessageHandler(HandleQtMessage);
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace korvel::ui

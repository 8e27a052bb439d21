#pragma once

#include <chrono>
#include <string>

namespace korvel::ui {

// The window's own lines for the standard error stream (its start-up notes and Qt's messages),
// written by a thread of their own, so that the window never waits for the stream: a terminal
// stopped with Ctrl+S, a pipe nobody reads. A line that finds 256 lines waiting is dropped, as is
// one the stream refuses; the next line written says how many were dropped. Control characters
// are escaped on the way. The stream is never destroyed: its thread may be held in a write for
// good, and the program's end must not wait for it.
class MessageStream {
public:
    static MessageStream& Instance();

    // Queues `line` (without its "\n"); false when it was dropped.
    bool Write(const std::string& line);
    // Waits up to `timeout` for the lines queued so far to be written or dropped.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);

    // From now on Qt's messages go here, formatted as Qt would write them.
    static void TakeQtMessages();

    struct State;

private:
    MessageStream();
    State* state_;
};

// SIGPIPE ignored for the whole program, before anything is written: with standard error a
// pipe whose reader has gone (an ended launcher or log pipeline), a write then fails and the
// line is dropped, instead of the signal ending the program without closing its port.
void IgnoreBrokenPipes();

}  // namespace korvel::ui

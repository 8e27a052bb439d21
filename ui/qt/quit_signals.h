#pragma once

#include <QObject>
#include <memory>

namespace korvel::ui {

// The system's requests to end the program (on Linux SIGTERM, SIGHUP, SIGINT and SIGQUIT: a
// kill, a logout, Ctrl+C or Ctrl+\ in the terminal that started it) as a signal on the window's
// thread, so that the window can run its quit sequence and switch the port's lines off and close
// it, instead of the program ending with the port left as it was. A signal handler may do almost
// nothing, so the handler only writes the signal's number into a pipe whose reading end the event
// loop watches. A second request of the same kind ends the program at once, the system's way: a
// window that no longer answers can still be ended with a second Ctrl+C. A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
// One object at a time; it listens from construction until it is destroyed.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the system gave no pipe or handler; the signals then end the program outright.
    bool Listening() const;

signals:
    // On the event loop's thread, once, for the first request.
    void Requested(int signalNumber);

private:
    struct Pipe;
    std::unique_ptr<Pipe> pipe_;
};

}  // namespace korvel::ui

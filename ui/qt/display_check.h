#pragma once

#include <QByteArray>
#include <QString>
#include <QtMessageHandler>
#include <vector>

namespace korvel::ui {

// Watches Qt's messages while the application object is being made. When Qt cannot reach a
// display (none set, as over ssh, or one that does not answer), it would print several lines and
// abort the program (exit status 134, a core dump); this prints one line that says what is
// missing and ends the program with status 1 instead. When the application starts, the messages
// held back meanwhile go out as Qt wrote them. One object at a time, made before the
// application object and finished right after it.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck() { Finish(); }
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The application started: Qt's own handling of its messages comes back.
    void Finish();

    // The one line for a start that failed, from what Qt said about it; `display` is the
    // DISPLAY setting, empty when none is set.
    static QString FailureLine(const QString& fatal, bool displayUnreachable,
                               const QString& display);

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QByteArray file;
        QByteArray function;
        int line;
        QString message;
    };

    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler previous_ = nullptr;
    std::vector<Held> held_;
    bool displayUnreachable_ = false;
    bool finished_ = false;
};

}  // namespace korvel::ui

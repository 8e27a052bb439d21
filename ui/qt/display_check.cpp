/*
 * While the check is active, a static handler receives Qt's messages and reaches the object
 * through a file-level pointer. Non-fatal messages are stored with copies of their context
 * strings. Finish restores the previous handler and replays them through qt_message_output. A
 * fatal message instead writes one line and exits with status 1.
 */
#include "display_check.h"

#include <chrono>
#include <cstdlib>

#include "message_stream.h"

namespace korvel::ui {

namespace {

// A message handler is a bare function pointer with no user data, so the live object is found
// here.
DisplayCheck* active = nullptr;

}  // namespace

DisplayCheck::DisplayCheck() {
    active = this;
    previous_ = qInstallMessageHandler(&DisplayCheck::Handle);
}

void DisplayCheck::Finish() {
    if (finished_) {
        return;
    }
    // Set first, so the destructor's call after an explicit Finish does nothing.
    finished_ = true;
    qInstallMessageHandler(previous_);
    active = nullptr;
    for (const Held& held : held_) {
        // The context is rebuilt from the held copies, because the original pointers belonged to
        // the call that logged the message.
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        qt_message_output(held.type, context, held.message);
    }
    held_.clear();
}

QString DisplayCheck::FailureLine(const QString& fatal, bool displayUnreachable,
                                  const QString& display) {
    QString reason;
    if (displayUnreachable) {
        // With DISPLAY unset the line reads "korvel: cannot show the window: no display (DISPLAY
        // is not set); start it in a desktop session, …".
        reason = display.isEmpty()
                     ? QStringLiteral("no display (DISPLAY is not set)")
                     : QStringLiteral("the display %1 cannot be reached").arg(display);
        reason += QStringLiteral(
            "; start it in a desktop session, or under a virtual X server: xvfb-run -a korvel");
    } else {
        reason = fatal.section(u'\n', 0, 0).trimmed();
    }
    return QStringLiteral("korvel: cannot show the window: ") + reason;
}

void DisplayCheck::Handle(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    DisplayCheck& check = *active;
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariable("DISPLAY");
        MessageStream& stream = MessageStream::Instance();
        stream.Write(FailureLine(message, check.displayUnreachable_, display).toStdString());
        // _Exit runs no exit handlers and flushes nothing, so the line gets up to a second to be
        // written first.
        stream.WaitUntilWritten(std::chrono::seconds(1));
        // Nothing is open yet that would need closing; Qt's abort would only add a core dump.
        std::_Exit(1);
    }
    // The mark is set by an earlier non-fatal message and read when a later fatal one arrives.
    if (message.contains(QStringLiteral("connect to display"), Qt::CaseInsensitive)) {
        check.displayUnreachable_ = true;
    }
    check.held_.push_back({type, QByteArray(context.category), QByteArray(context.file),
                           QByteArray(context.function), context.line, message});
}

}  // namespace korvel::ui

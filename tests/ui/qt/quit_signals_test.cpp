#include <QtTest>
#include <csignal>

#include "quit_signals.h"
#include "recording_library.h"
#include "test_window.h"

using korvel::ui::QuitSignals;
using korvel::ui::test::Window;
using Call = korvel::test::LibraryCall;

// SIGTERM, SIGHUP, SIGINT and SIGQUIT reach the window as a quit request on its own thread: the
// close sequence runs there, once, and not inside the signal handler.
class QuitSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void quitSequenceOnce_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGTERM, then SIGHUP") << SIGTERM << SIGHUP;
        QTest::newRow("SIGHUP, then SIGINT") << SIGHUP << SIGINT;
        QTest::newRow("SIGINT, then SIGQUIT") << SIGINT << SIGQUIT;
        QTest::newRow("SIGQUIT, then SIGTERM") << SIGQUIT << SIGTERM;
    }

    void quitSequenceOnce() {
        QFETCH(int, first);
        QFETCH(int, second);
        Window window;
        window.Click("Command1");
        QuitSignals quitSignals;
        QVERIFY(quitSignals.Listening());
        QList<int> requests;
        connect(&quitSignals, &QuitSignals::Requested, &window.form, [&](int number) {
            requests << number;
            window.form.Quit(128 + number);
        });

        QCOMPARE(std::raise(first), 0);
        // The handler only noted it; the window hears of it from its event loop.
        QVERIFY(requests.isEmpty());
        QTRY_COMPARE(requests, QList<int>{first});
        const std::vector<Call> expected{{"OPENCOM", {1, 1200, 0, 8, 0, 100, 1}},
                                         {"DTR", {1, 0}},
                                         {"RTS", {1, 0}},
                                         {"CLOSECOM", {1}}};
        QCOMPARE(window.library.calls, expected);

        // Another kind of request after the first changes nothing.
        QCOMPARE(std::raise(second), 0);
        QTest::qWait(50);
        QCOMPARE(requests, QList<int>{first});
        QCOMPARE(window.library.calls, expected);
    }

    // Started under nohup, the program keeps ignoring a logout's SIGHUP.
    void signalIgnoredFromTheStartStaysIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        QCOMPARE(sigaction(SIGHUP, &ignore, &before), 0);
        {
            Window window;
            QuitSignals quitSignals;
            QList<int> requests;
            connect(&quitSignals, &QuitSignals::Requested, &window.form,
                    [&](int number) { requests << number; });
            QCOMPARE(std::raise(SIGHUP), 0);
            QTest::qWait(50);
            QVERIFY(requests.isEmpty());
            QVERIFY(window.library.calls.empty());
        }
        QCOMPARE(sigaction(SIGHUP, &before, nullptr), 0);
    }
};

QTEST_MAIN(QuitSignalsTest)
#include "quit_signals_test.moc"

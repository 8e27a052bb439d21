#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "fixed_clock.h"
#include "form1.h"
#include "recording_library.h"
#include "terminal.h"

using korvel::test::FixedClock;
using korvel::test::RecordingLibrary;
using korvel::ui::Form1;
using Call = korvel::test::LibraryCall;

namespace {

// The close sequence for a port that was never opened: DTR off, RTS off, CLOSECOM, once each.
const std::vector<Call> kCloseSequence{{"DTR", {0, 0}}, {"RTS", {0, 0}}, {"CLOSECOM", {0}}};

}  // namespace

// Each path that ends the program, on its own window.
class Form1CloseTest : public QObject {
    Q_OBJECT

private slots:
    void closeBoxRunsTheCloseSequenceOnce() {
        RecordingLibrary library;
        FixedClock clock;
        QTemporaryDir dir;
        korvel::core::Terminal terminal(library, clock, dir.filePath("DATA.TXT").toStdString());
        Form1 form(terminal);
        form.show();
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(library.calls, kCloseSequence);
        form.close();
        QCOMPARE(library.calls, kCloseSequence);
    }

    // Runs last: ending the program ends every running event loop of the test as well.
    void quitRunsTheCloseSequenceOnceAndEndsTheProgram() {
        RecordingLibrary library;
        FixedClock clock;
        QTemporaryDir dir;
        korvel::core::Terminal terminal(library, clock, dir.filePath("DATA.TXT").toStdString());
        Form1 form(terminal);
        form.show();

        QEventLoop loop;
        QTimer::singleShot(0, &form, [&] { form.findChild<QPushButton*>("Command3")->click(); });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);  // the program's event loop was ended
        QCOMPARE(library.calls, kCloseSequence);

        // The window goes afterwards without running the sequence again.
        form.close();
        QCOMPARE(library.calls, kCloseSequence);
    }
};

QTEST_MAIN(Form1CloseTest)
#include "form1_close_test.moc"

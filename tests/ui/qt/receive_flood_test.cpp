#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>
#include <string>

#include "receive_pane.h"
#include "recording_library.h"
#include "test_window.h"

using korvel::ui::ReceivePane;
using korvel::ui::test::Window;
using Call = korvel::test::LibraryCall;

namespace {

constexpr std::size_t kFloodSize = std::size_t{50} << 20;
constexpr std::size_t kLastLineLength = 1 << 16;

// 50 MB as a device might send them: lines of 0 to 298 bytes of every value but CR and LF, each
// ended with CR LF, so the pane shows exactly these bytes; the last line is 64 KB of W without an
// end, to widen the pane.
std::string Lines() {
    std::string bytes;
    bytes.reserve(kFloodSize);
    const std::size_t body = kFloodSize - kLastLineLength;
    for (std::size_t line = 0; bytes.size() < body;) {
        const std::size_t length = std::min((line * 37) % 299, body - bytes.size());
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<char>((line + i * 7) % 256);
            bytes += (byte == '\r' || byte == '\n') ? 'x' : byte;
        }
        ++line;
        if (bytes.size() + 2 <= body) {
            bytes += "\r\n";
        } else {
            bytes.append(body - bytes.size(), 'x');
        }
    }
    bytes.append(kLastLineLength, 'W');
    return bytes;
}

bool StoreHolds(const korvel::core::DisplayStore& store, const std::string& bytes) {
    if (store.Size() != bytes.size()) {
        return false;
    }
    std::size_t offset = 0;
    for (std::string_view span : store.Spans()) {
        if (std::memcmp(span.data(), bytes.data() + offset, span.size()) != 0) {
            return false;
        }
        offset += span.size();
    }
    return true;
}

}  // namespace

// A flood of received bytes keeps the window working: the pane takes every byte over several
// ticks, the window answers input in between, and the save writes all of it.
class ReceiveFloodTest : public QObject {
    Q_OBJECT

private slots:
    void fiftyMegabytes_data() {
        QTest::addColumn<bool>("lines");
        QTest::newRow("lines") << true;
        // A device that never sends a line end: one line of 50 MB.
        QTest::newRow("one line") << false;
    }

    void fiftyMegabytes() {
        QFETCH(bool, lines);
        Window window;
        window.form.show();
        // Ticks back to back: the test need not wait out 100 ms between them.
        window.Child<QTimer>("Timer1")->setInterval(0);
        window.Click("Command1");
        const std::string flood = lines ? Lines() : std::string(kFloodSize, 'W');
        window.library.stream = flood;
        const korvel::core::DisplayStore& store = window.terminal.Display();

        // Input typed while the bytes pour in is handled between two ticks.
        auto* text1 = window.Child<QPlainTextEdit>("Text1");
        std::size_t shownWhenTyped = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (store.Size() > 0) {
                probe.stop();
                shownWhenTyped = store.Size();
                QTest::keyClicks(text1, QStringLiteral("65"));
                QTest::keyClick(text1, Qt::Key_Return);
            }
        });
        probe.start(0);

        QTRY_COMPARE_WITH_TIMEOUT(store.Size(), flood.size(), 120000);
        QVERIFY2(shownWhenTyped > 0 && shownWhenTyped < flood.size(),
                 "a tick took the whole flood before the window could take input");
        QCOMPARE(window.library.calls, (std::vector<Call>{{"OPENCOM", {1, 1200, 0, 8, 0, 100, 1}},
                                                          {"SENDBYTE", {1, 65}}}));
        QVERIFY(StoreHolds(store, flood));

        // The scroll ranges followed the text, and the view the end.
        auto* pane = window.Child<ReceivePane>("Text4");
        QScrollBar* vertical = pane->verticalScrollBar();
        QCOMPARE(store.LineCount(),
                 static_cast<std::size_t>(std::count(flood.begin(), flood.end(), '\n')) + 1);
        const auto lineCount = static_cast<int>(store.LineCount());
        QCOMPARE(vertical->maximum(), std::max(0, lineCount - vertical->pageStep()));
        QCOMPARE(vertical->value(), vertical->maximum());
        const qreal lastLineWidth = QFontMetricsF(pane->font()).horizontalAdvance(u'W') *
                                    static_cast<qreal>(lines ? kLastLineLength : kFloodSize);
        QVERIFY2(pane->horizontalScrollBar()->maximum() >= 0.95 * lastLineWidth - pane->width(),
                 qPrintable(QString::number(pane->horizontalScrollBar()->maximum())));

        window.Click("Command6");
        QFile file(window.capturePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        const QByteArray header("Z\xE1pis : 09:05:07\r\n");
        QCOMPARE(saved.size(), header.size() + static_cast<qsizetype>(flood.size()) + 2);
        QVERIFY(saved.startsWith(header) && saved.endsWith("W\r\n"));
        QVERIFY(std::memcmp(saved.constData() + header.size(), flood.data(), flood.size()) == 0);

        // The buttons still work: the pane clears to one blank and its ranges start over.
        window.Click("Command4");
        QCOMPARE(window.Display(), std::string(" "));
        QCOMPARE(vertical->maximum(), 0);
    }

    // A drain that stops on its time budget goes on in slices, with the window's events handled
    // in between, until the library has nothing more: one tick of the timer takes it all.
    void oneTickDrainsInSlicesToTheEnd() {
        Window window;
        window.form.show();
        auto* timer = window.Child<QTimer>("Timer1");
        window.Click("Command1");
        const std::string flood = Lines().substr(0, std::size_t{20} << 20);
        window.library.stream = flood;
        const korvel::core::DisplayStore& store = window.terminal.Display();
        // The first tick is the only one: the timer stops right after the window's handler.
        connect(timer, &QTimer::timeout, timer, &QTimer::stop);

        auto* text1 = window.Child<QPlainTextEdit>("Text1");
        std::size_t shownWhenTyped = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (store.Size() > 0) {
                probe.stop();
                shownWhenTyped = store.Size();
                QTest::keyClicks(text1, QStringLiteral("65"));
                QTest::keyClick(text1, Qt::Key_Return);
            }
        });
        probe.start(0);

        QTRY_COMPARE_WITH_TIMEOUT(store.Size(), flood.size(), 60000);
        QVERIFY(!timer->isActive());
        QVERIFY2(shownWhenTyped > 0 && shownWhenTyped < flood.size(),
                 "the drain did not let the window take input between its slices");
        QCOMPARE(window.library.Calls("SENDBYTE"), (std::vector<Call>{{"SENDBYTE", {1, 65}}}));
        QVERIFY(StoreHolds(store, flood));
        // The last slice met -1, and no slice followed it.
        QCOMPARE(window.library.readByteCalls, flood.size() + 1);
        QTest::qWait(300);
        QCOMPARE(window.library.readByteCalls, flood.size() + 1);
    }
};

QTEST_MAIN(ReceiveFloodTest)
#include "receive_flood_test.moc"

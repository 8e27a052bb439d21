#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

#include "recording_library.h"
#include "test_window.h"

using korvel::ui::test::Window;
using Call = korvel::test::LibraryCall;

namespace {

constexpr qsizetype kPasteSize = 1 << 20;

// About 1 MB of numbered lines with the given line end, then the line "200" and, when asked, one
// more line end.
QString PastedText(const QString& lineEnd, bool endsWithBreak) {
    QString text;
    text.reserve(kPasteSize + 64);
    for (int line = 0; text.size() < kPasteSize; ++line) {
        text +=
            QString::number(line % 1000) + QStringLiteral(" a line of text pasted in") + lineEnd;
    }
    text += QStringLiteral("200");
    if (endsWithBreak) {
        text += lineEnd;
    }
    return text;
}

}  // namespace

// A 1 MB paste into the send pane: the send rule sees the text as a whole, once, and the pane
// goes on taking keys afterwards.
class SendPanePasteTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        window_ = std::make_unique<Window>();
        window_->form.show();
        text1_ = window_->Child<QPlainTextEdit>("Text1");
    }
    void cleanup() { window_.reset(); }

    void paste_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("endsWithBreak");
        QTest::newRow("LF, ends with a line break") << "\n" << true;
        QTest::newRow("LF, last line open") << "\n" << false;
        QTest::newRow("CR LF, ends with a line break") << "\r\n" << true;
        QTest::newRow("CR LF, last line open") << "\r\n" << false;
    }

    void paste() {
        QFETCH(QString, lineEnd);
        QFETCH(bool, endsWithBreak);
        // One change for the whole paste: one byte when the text ends with a line break.
        std::vector<Call> sent;
        if (endsWithBreak) {
            sent.push_back({"SENDBYTE", {0, 200}});
        }
        const QString pasted = PastedText(lineEnd, endsWithBreak);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(text1_, Qt::Key_V, Qt::ControlModifier);

        QString shown = pasted;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(text1_->toPlainText().size(), shown.size());
        QVERIFY(text1_->toPlainText() == shown);
        QCOMPARE(window_->library.calls, sent);

        // Typing goes on at the end of the pasted text: 42 and Enter send 42.
        QTest::keyClicks(text1_, QStringLiteral("42"));
        QTest::keyClick(text1_, Qt::Key_Return);
        sent.push_back({"SENDBYTE", {0, 42}});
        QCOMPARE(window_->library.calls, sent);

        // A change a megabyte away from the end still reads the end: the last line goes again.
        QTest::keyClick(text1_, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text1_, QStringLiteral("9"));
        sent.push_back({"SENDBYTE", {0, 42}});
        QCOMPARE(window_->library.calls, sent);
        QVERIFY(text1_->toPlainText().startsWith(u'9'));
    }

private:
    std::unique_ptr<Window> window_;
    QPlainTextEdit* text1_ = nullptr;
};

QTEST_MAIN(SendPanePasteTest)
#include "send_pane_paste_test.moc"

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

// A paste into the send pane (up to 1 MB): the send rule sees the text as a whole, once, with
// the line ends it brought, and the pane goes on taking keys afterwards.
class SendPanePasteTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        window_ = std::make_unique<Window>();
        window_->form.show();
        text1_ = window_->Child<QPlainTextEdit>("Text1");
    }
    void cleanup() { window_.reset(); }

    // The pasted text's own line ends count, as in a plain text box: a lone CR does not end a
    // line for the rule, a lone LF does and is one character of the last five.
    void paste_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("sent");  // -1: nothing
        QTest::newRow("LF, ends with a line break") << PastedText("\n", true) << 200;
        QTest::newRow("LF, last line open") << PastedText("\n", false) << -1;
        QTest::newRow("CR LF, ends with a line break") << PastedText("\r\n", true) << 200;
        QTest::newRow("CR LF, last line open") << PastedText("\r\n", false) << -1;
        QTest::newRow("CR, ends with a line break") << PastedText("\r", true) << -1;
        QTest::newRow("65 CR") << "65\r" << -1;
        QTest::newRow("1234 LF: the last five characters") << "1234\n" << 210;
        QTest::newRow("7 CR LF") << "7\r\n" << 7;
    }

    void paste() {
        QFETCH(QString, pasted);
        QFETCH(int, sent);
        // One change for the whole paste: one byte when the rule gives one.
        std::vector<Call> calls;
        if (sent >= 0) {
            calls.push_back({"SENDBYTE", {0, sent}});
        }
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(text1_, Qt::Key_V, Qt::ControlModifier);

        // Every line end shows as a line break.
        QString shown = pasted;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(u'\r', u'\n');
        QCOMPARE(text1_->toPlainText().size(), shown.size());
        QVERIFY(text1_->toPlainText() == shown);
        QCOMPARE(window_->library.calls, calls);

        // Typing goes on at the end of the pasted text: 42 and Enter send 42.
        QTest::keyClicks(text1_, QStringLiteral("42"));
        QTest::keyClick(text1_, Qt::Key_Return);
        calls.push_back({"SENDBYTE", {0, 42}});
        QCOMPARE(window_->library.calls, calls);

        // A change a megabyte away from the end still reads the end: the last line goes again.
        QTest::keyClick(text1_, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text1_, QStringLiteral("9"));
        calls.push_back({"SENDBYTE", {0, 42}});
        QCOMPARE(window_->library.calls, calls);
        QVERIFY(text1_->toPlainText().startsWith(u'9'));
    }

private:
    std::unique_ptr<Window> window_;
    QPlainTextEdit* text1_ = nullptr;
};

QTEST_MAIN(SendPanePasteTest)
#include "send_pane_paste_test.moc"

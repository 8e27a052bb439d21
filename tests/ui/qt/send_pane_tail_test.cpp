#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>
#include <vector>

#include "send_pane.h"

using korvel::ui::LineEnd;
using korvel::ui::SendPane;

// The send pane's tail: the end of its document, with the line ends the pane recorded, in
// Windows-1250 (the rule itself is core::SendTail's, tested in the core).
class SendPaneTailTest : public QObject {
    Q_OBJECT

private slots:
    void tail_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("short text whole") << "65" << QByteArray("65");
        QTest::newRow("line break as CR LF") << "65\n" << QByteArray("65\r\n");
        QTest::newRow("last five only") << "123456789" << QByteArray("56789");
        QTest::newRow("breaks count two each") << "65\n\n" << QByteArray("5\r\n\r\n");
        QTest::newRow("break split by the cut") << "12\n7\n" << QByteArray("\r\n7\r\n");
        QTest::newRow("break cut in half") << "1\n2345" << QByteArray("\n2345");
        QTest::newRow("Czech letters as Windows-1250") << "žluť\n" << QByteArray("lu\x9D\r\n");
        QTest::newRow("no such character") << QString::fromUcs4(U"a😀\n") << QByteArray("a?\r\n");
        QTest::newRow("line separator") << QStringLiteral("7\u2028") << QByteArray("7\r\n");
    }

    // Text the program sets is read with CR LF line ends.
    void tail() {
        QFETCH(QString, text);
        QFETCH(QByteArray, tail);
        SendPane pane;
        pane.setPlainText(text);
        QCOMPARE(QByteArray::fromStdString(pane.Tail()), tail);
    }

    // The record follows the paragraphs through edits: a break typed between pasted ones, and a
    // pasted break deleted, leave the others where they were.
    void lineEndsFollowTheEdits() {
        SendPane pane;
        QGuiApplication::clipboard()->setText(QStringLiteral("1\r2\n3\r\n4"));
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Ends(pane), (Record{LineEnd::kCr, LineEnd::kLf, LineEnd::kCrLf}));

        QTextCursor cursor = pane.textCursor();
        cursor.setPosition(pane.document()->findBlockByNumber(1).position() + 1);  // after "2"
        pane.setTextCursor(cursor);
        QTest::keyClick(&pane, Qt::Key_Return);
        QCOMPARE(Ends(pane), (Record{LineEnd::kCr, LineEnd::kCrLf, LineEnd::kLf, LineEnd::kCrLf}));

        cursor.movePosition(QTextCursor::End);
        pane.setTextCursor(cursor);
        QTest::keyClick(&pane, Qt::Key_Backspace);
        QTest::keyClick(&pane, Qt::Key_Backspace);  // the break after "3"
        QCOMPARE(Ends(pane), (Record{LineEnd::kCr, LineEnd::kCrLf, LineEnd::kLf}));
        QCOMPARE(QByteArray::fromStdString(pane.Tail()), QByteArray("2\r\n\n3"));

        pane.setPlainText(QStringLiteral("a\nb"));  // the program's text: CR LF
        QCOMPARE(Ends(pane), (Record{LineEnd::kCrLf}));
    }

private:
    using Record = std::vector<LineEnd>;
    static Record Ends(const SendPane& pane) {
        Record ends;
        for (std::size_t i = 0; i < pane.LineEnds().Size(); ++i) {
            ends.push_back(pane.LineEnds().After(i));
        }
        return ends;
    }
};

QTEST_MAIN(SendPaneTailTest)
#include "send_pane_tail_test.moc"

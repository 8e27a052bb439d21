#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtTest>

#include "send_pane_tail.h"

using korvel::ui::SendPaneTail;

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
        QTest::newRow("pasted CR LF reads the same") << "9\r\n12\r\n" << QByteArray("\n12\r\n");
        QTest::newRow("Czech letters as Windows-1250") << "žluť\n" << QByteArray("lu\x9D\r\n");
        QTest::newRow("Czech letter alone") << "ž\n" << QByteArray("\x9E\r\n");
        QTest::newRow("no such character") << QString::fromUcs4(U"a😀\n") << QByteArray("a?\r\n");
        QTest::newRow("digits of other scripts are not digits")
            << QStringLiteral("٦５\n") << QByteArray("??\r\n");
        QTest::newRow("line separator") << QStringLiteral("7\u2028") << QByteArray("7\r\n");
    }

    void tail() {
        QFETCH(QString, text);
        QFETCH(QByteArray, tail);
        QPlainTextEdit pane;
        pane.setPlainText(text);
        const std::string result = SendPaneTail(*pane.document());
        QCOMPARE(QByteArray::fromStdString(result), tail);
    }

    // What typing builds, block by block, reads as the plain text does.
    void typedLinesMatchThePlainText() {
        QPlainTextEdit pane;
        QTextCursor cursor(pane.document());
        cursor.insertText("65");
        cursor.insertBlock();
        cursor.insertText("12");
        cursor.insertBlock();
        QCOMPARE(QByteArray::fromStdString(SendPaneTail(*pane.document())), QByteArray("\n12\r\n"));
        QCOMPARE(pane.toPlainText(), QString("65\n12\n"));
    }
};

QTEST_MAIN(SendPaneTailTest)
#include "send_pane_tail_test.moc"

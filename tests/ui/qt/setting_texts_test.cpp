#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "recording_library.h"
#include "test_window.h"

using korvel::ui::test::Window;
using Call = korvel::test::LibraryCall;

namespace {

// What the starting texts open with; `setting` replaces the value at that place.
QList<int> StartArgs(int setting = -1, int value = 0) {
    QList<int> args{1, 1200, 0, 8, 0, 100, 1};
    if (setting >= 0) {
        args[setting < 5 ? setting : 6] = value;
    }
    return args;
}

// Types the text one character at a time, as a keyboard that has the letters would: each key
// carries its character, a pair of surrogates included.
void Type(QWidget* widget, const QString& text) {
    for (char32_t character : text.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&character, 1),
                            Qt::NoModifier);
    }
}

}  // namespace

// Whatever is typed or pasted into a setting box reaches the open as the box shows it, one
// Windows-1250 byte per character: digits of other scripts are not digits there.
class SettingTextsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { window_ = std::make_unique<Window>(); }
    void cleanup() { window_.reset(); }

    void typedText_data() {
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("args");  // empty: no OPENCOM
        QTest::addColumn<QString>("status");
        const QList<int> none;
        QTest::newRow("Arabic-Indic digit as port") << 1 << "٣" << none << "COM CHYBA";
        QTest::newRow("fullwidth digit as port") << 1 << "３" << none << "COM CHYBA";
        QTest::newRow("emoji before the port") << 1 << "😀2" << none << "COM CHYBA";
        QTest::newRow("Czech letter before the port") << 1 << "č3" << none << "COM CHYBA";
        QTest::newRow("port after blanks, Czech name")
            << 1 << "  3 sériový" << StartArgs(0, 3) << "COM OPEN";
        QTest::newRow("fullwidth baud reads as none")
            << 2 << "９６００" << StartArgs(1, 0) << "COM OPEN";
        QTest::newRow("Arabic-Indic digit ends the baud")
            << 2 << "96٣00" << StartArgs(1, 96) << "COM OPEN";
        QTest::newRow("superscript in the data bits") << 4 << "7²" << StartArgs(3, 7) << "COM OPEN";
        QTest::newRow("buffer beyond 16 bits") << 6 << "40000 bufferů" << none << "COM CHYBA";
    }

    void typedText() {
        QFETCH(int, combo);
        QFETCH(QString, text);
        QFETCH(QList<int>, args);
        QFETCH(QString, status);
        auto* box = window_->Child<QComboBox>(qPrintable(QStringLiteral("Combo%1").arg(combo)));
        box->lineEdit()->selectAll();
        Type(box->lineEdit(), text);
        QCOMPARE(box->currentText(), text);
        Open(args, status);
    }

    // A megabyte pasted into a box: the field keeps what it can hold, and the open reads that.
    void megabyteTexts_data() {
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<QString>("status");
        const qsizetype size = 1 << 20;
        QTest::newRow("port of a million digits")
            << 1 << QString(size, u'9') << QList<int>{} << "COM CHYBA";
        QTest::newRow("baud then a megabyte of letters")
            << 2 << "9600" + QString(size, u'ž') << StartArgs(1, 9600) << "COM OPEN";
        QTest::newRow("data bits of a million fullwidth digits")
            << 4 << QString(size, u'３') << StartArgs(3, 0) << "COM OPEN";
    }

    void megabyteTexts() {
        QFETCH(int, combo);
        QFETCH(QString, text);
        QFETCH(QList<int>, args);
        QFETCH(QString, status);
        auto* box = window_->Child<QComboBox>(qPrintable(QStringLiteral("Combo%1").arg(combo)));
        QGuiApplication::clipboard()->setText(text);
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!box->currentText().isEmpty());
        QVERIFY(text.startsWith(box->currentText()));
        Open(args, status);
    }

private:
    void Open(const QList<int>& args, const QString& status) {
        window_->Click("Command1");
        std::vector<Call> expected;
        if (!args.isEmpty()) {
            expected.push_back({"OPENCOM", std::vector<int>(args.begin(), args.end())});
        }
        QCOMPARE(window_->library.calls, expected);
        QCOMPARE(window_->Child<QLabel>("Label1")->text(), status);
    }

    std::unique_ptr<Window> window_;
};

QTEST_MAIN(SettingTextsTest)
#include "setting_texts_test.moc"

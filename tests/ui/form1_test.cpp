/*
 * Drives the main window Form1 through QtTest. Each test builds a fresh test Window that pairs the
 * form with a RecordingLibrary, so library calls are read from library.calls and incoming bytes
 * are fed by setting library.received. Tests then wait, with QTRY, for Timer1's tick to show those
 * bytes through Display. The data-driven controls test checks each named control's kind, place,
 * text, font and caption fit. Other tests cover window properties, tab order, the arguments of an
 * open, sending typed numbers, the clear buttons, and saving the capture.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "form1.h"
#include "receive_pane.h"
#include "recording_library.h"
#include "test_window.h"
#include "wrapping_button.h"

using korvel::ui::Form1;
using korvel::ui::WrappingButton;
using korvel::ui::test::RecordingLibrary;
using korvel::ui::test::Window;
using Call = RecordingLibrary::Call;

namespace {

// Divides by 15 twips per pixel, which holds at 96 dpi, using integer division. For example,
// Twips(120, 360, 1215, 330) gives (8, 24, 81, 22).
QRect Twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

// The control that holds focus, seen as one of the window's named controls.
QString FocusedControl() {
    // Walks up from the focus widget, because focus may sit on an unnamed inner widget or a "qt_"
    // one, such as a combo's line edit. It returns the first named ancestor, or an empty string
    // when nothing has focus.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_")) {
            return widget->objectName();
        }
    }
    return {};
}

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    // A new window per test keeps recorded calls, received bytes and typed text from carrying over
    // between tests.
    void init() { window_ = std::make_unique<Window>(); }
    void cleanup() { window_.reset(); }

    // Each row's tag is the control's object name. An empty family with 0.0 points, as for
    // Command5, means the control keeps the form's own font.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QStringList>("items");
        const QString combo = "QComboBox";
        const QString button = "korvel::ui::WrappingButton";
        const QString label = "QLabel";
        const QString arial = "Arial";
        const QString msSans = "MS Sans Serif";
        QTest::newRow("Combo1") << combo << "1 COM1" << Twips(120, 360, 1215, 330) << arial << 8.25
                                << QStringList{"1 COM1", "2 COM2", "3 COM3", "4 COM4"};
        QTest::newRow("Combo2") << combo << "1200" << Twips(120, 720, 1215, 330) << arial << 8.25
                                << QStringList{"300",  "600",   "1200",  "2400",  "4800",
                                               "9600", "19200", "38400", "115200"};
        QTest::newRow("Combo3") << combo << "0 no parity" << Twips(120, 1080, 1215, 330) << arial
                                << 8.25
                                << QStringList{"0 no", "1 odd", "2 even", "3 mark", "4 space"};
        QTest::newRow("Combo4") << combo << "8 bits " << Twips(120, 1440, 1215, 330) << arial
                                << 8.25 << QStringList{"5 bits", "6 bits", "7 bits", "8 bits "};
        QTest::newRow("Combo5") << combo << "0 stop1" << Twips(120, 1800, 1215, 330) << arial
                                << 8.25 << QStringList{"0 stop1", "1 stop1.5", "2 stop2"};
        QTest::newRow("Combo6") << combo << "1 buffer" << Twips(120, 2160, 1215, 330) << arial
                                << 8.25 << QStringList{"1 buffer", "100 bufer", "10000 buf"};
        QTest::newRow("Command1") << button << "Otevřít COM" << Twips(240, 2880, 1095, 375) << arial
                                  << 8.25 << QStringList{};
        QTest::newRow("Label1") << label << "NOT OPEN" << Twips(360, 3600, 1095, 255) << arial
                                << 8.25 << QStringList{};
        QTest::newRow("Command6") << button << "ULOŽIT ČTENÍ Z PICAXE"
                                  << Twips(240, 4200, 1455, 735) << arial << 8.25 << QStringList{};
        QTest::newRow("Command5") << button << "Smazat vše" << Twips(240, 5400, 1095, 735)
                                  << QString() << 0.0 << QStringList{};
        QTest::newRow("Label2") << label << "Zápis do PICAXE" << Twips(1920, 480, 1215, 255)
                                << arial << 8.25 << QStringList{};
        QTest::newRow("Text1") << "QPlainTextEdit"
                               << "" << Twips(1920, 720, 1215, 4575) << msSans << 13.5
                               << QStringList{};
        QTest::newRow("Command2") << button << "Smazat zápis" << Twips(2040, 5520, 975, 615)
                                  << arial << 9.0 << QStringList{};
        QTest::newRow("Label5") << label << "Čtení z PICAXE" << Twips(3720, 480, 1095, 255) << arial
                                << 8.25 << QStringList{};
        QTest::newRow("Text4") << "korvel::ui::ReceivePane"
                               << "" << Twips(3600, 720, 3615, 4575) << msSans << 13.5
                               << QStringList{};
        QTest::newRow("Command4") << button << "Smazat čtení" << Twips(4200, 5520, 975, 615)
                                  << arial << 9.0 << QStringList{};
        QTest::newRow("Command3") << button << "Ukončit program" << Twips(6120, 5520, 1095, 615)
                                  << arial << 9.75 << QStringList{};
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QStringList, items);
        QWidget* widget = window_->Child(QTest::currentDataTag());
        QVERIFY(widget);
        // Every control sits directly in Frame1, so the geometries below are relative to the
        // frame.
        QCOMPARE(widget->parentWidget(), window_->Child("Frame1"));
        QVERIFY2(widget->inherits(kind.toLatin1()), widget->metaObject()->className());
        if (qobject_cast<QLabel*>(widget)) {
            // A caption may grow to the right, into free space, so that its text fits.
            QCOMPARE(widget->pos(), geometry.topLeft());
            QCOMPARE(widget->height(), geometry.height());
            QVERIFY(widget->width() >= geometry.width());
            // The label's text must fit its width in its own font; this is why a label may be
            // wider than the drawn rectangle.
            QVERIFY(QFontMetricsF(widget->font()).horizontalAdvance(text) <= widget->width());
            const auto siblings =
                widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            // A widened label must not overlap any sibling except the panes, whose names start
            // with "Text".
            for (QWidget* sibling : siblings) {
                const bool pane = sibling->objectName().startsWith(u"Text");
                QVERIFY2(sibling == widget || pane ||
                             !sibling->geometry().intersects(widget->geometry()),
                         qPrintable(sibling->objectName()));
            }
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }

        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(combo->currentText(), text);
            // The setting boxes are editable, so a value not in the list can be typed;
            // enterInComboAddsNoItem relies on this.
            QVERIFY(combo->isEditable());
            QStringList listed;
            for (int i = 0; i < combo->count(); ++i) {
                listed << combo->itemText(i);
            }
            QCOMPARE(listed, items);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            QVERIFY(label->alignment().testFlag(Qt::AlignLeft));
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            QCOMPARE(edit->toPlainText(), text);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
        } else {
            // Only Text4, the receive pane, reaches this branch; its content is read through the
            // harness's Display, which is empty on a new window.
            QCOMPARE(window_->Display(), text.toStdString());
        }

        const QFont font = widget->font();
        if (family.isEmpty()) {
            QCOMPARE(font, window_->form.font());
        } else {
            QCOMPARE(font.families().value(0), family);
            QCOMPARE(font.pointSizeF(), points);
            QCOMPARE(font.weight(), QFont::Normal);
            QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
            // The face that stands in must be a sans face that has the Czech letters.
            const QStringList standIns =
                family == "Arial" ? QStringList{"Arial", "Liberation Sans"}
                                  : QStringList{family, "Liberation Sans", "DejaVu Sans"};
            // The face actually resolved must be the one asked for or one of these fallbacks, so a
            // substitute still draws the Czech captions.
            QVERIFY2(standIns.contains(QFontInfo(font).family()),
                     qPrintable(QFontInfo(font).family()));
        }
        const QFontMetrics metrics(font);
        // Every control's font must contain these letters, since the captions and the reader names
        // use them.
        for (char32_t letter : {U'ř', U'Č', U'ů', U'Ž', U'á'}) {
            QVERIFY(metrics.inFontUcs4(letter));
        }

        // A caption wraps at blanks and is never cut off.
        if (auto* button = qobject_cast<WrappingButton*>(widget)) {
            const QRect area = button->CaptionRect();
            // The caption is laid out in the button's caption area with the button's own wrapping
            // flags; the needed rectangle must lie within that area.
            const QRect needed = metrics.boundingRect(area, WrappingButton::kCaptionFlags, text);
            QVERIFY2(area.contains(needed), qPrintable(QStringLiteral("%1 needs %2x%3 in %4x%5")
                                                           .arg(text)
                                                           .arg(needed.width())
                                                           .arg(needed.height())
                                                           .arg(area.width())
                                                           .arg(area.height())));
            // No button is a default button, so Enter in Text1 makes a line break instead of
            // clicking one.
            QVERIFY(!button->isDefault() && !button->autoDefault());
        }
    }

    void window() {
        Form1& form = window_->form;
        QCOMPARE(form.windowTitle(), QString(40, u' ') + "KORVEL ");
        // The layout's twips divided by 15 give this geometry: 1860, 1320, 7665 and 6495 become
        // 124, 88, 511 and 433.
        QCOMPARE(form.geometry(), QRect(124, 88, 511, 433));
        QVERIFY(!form.windowIcon().isNull());
        auto* frame = window_->Child<QFrame>("Frame1");
        // Timer1 is a QTimer, not a widget, so the frame is the form's only direct widget child.
        QCOMPARE(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{frame});
        QCOMPARE(frame->geometry(), QRect(8, 0, 497, 425));
        QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
        // The frame holds 17 widgets: 6 combos, 6 buttons, 3 labels and 2 panes.
        QCOMPARE(frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 17);

        auto* timer = window_->Child<QTimer>("Timer1");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 100);
        QCOMPARE(form.focusWidget(), window_->Child("Text1"));

        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        QCOMPARE(text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        auto* text4 = window_->Child<QAbstractScrollArea>("Text4");
        QCOMPARE(text4->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text4->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(text4->focusPolicy() & Qt::TabFocus);

        // Nothing moves or stretches when the window's size changes.
        form.show();
        QList<QRect> before;
        const auto controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            before << control->geometry();
        }
        // The window is resized both larger and smaller; the frame and every control must keep
        // their places.
        for (QSize size : {QSize(900, 700), QSize(200, 150)}) {
            form.resize(size);
            QCOMPARE(frame->geometry(), QRect(8, 0, 497, 425));
            for (int i = 0; i < controls.size(); ++i) {
                QCOMPARE(controls[i]->geometry(), before[i]);
            }
        }
    }

    void tabOrder() {
        Form1& form = window_->form;
        form.show();
        QApplication::setActiveWindow(&form);
        // The window must be active for key clicks to move real focus.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(FocusedControl(), QString("Text1"));
        // There are 14 Tab presses for the 14 controls that take focus, with labels excluded. The
        // walk wraps around and ends back at Text1, where it started.
        const QStringList expected{"Text4",    "Command2", "Command1", "Combo6", "Combo5",
                                   "Combo4",   "Combo3",   "Combo2",   "Combo1", "Command3",
                                   "Command4", "Command5", "Command6", "Text1"};
        QStringList walked;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << FocusedControl();
        }
        QCOMPARE(walked, expected);
    }

    void openPort_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("openResult");
        QTest::addColumn<QList<int>>("args");
        QTest::addColumn<QString>("status");
        // Each combo's leading number becomes an argument, and the buffer box's number comes last.
        // For example, "10000 buf" gives 10000. The sixth argument is 100 in every row.
        QTest::newRow("starting texts")
            << QStringList{} << 1 << QList<int>{1, 1200, 0, 8, 0, 100, 1} << "COM OPEN";
        QTest::newRow("items of the second row")
            << QStringList{"4 COM4", "115200", "2 even", "7 bits", "1 stop1.5", "10000 buf"} << 1
            << QList<int>{4, 115200, 2, 7, 1, 100, 10000} << "COM OPEN";
        QTest::newRow("library refuses")
            << QStringList{} << 0 << QList<int>{1, 1200, 0, 8, 0, 100, 1} << "COM CHYBA";
    }

    void openPort() {
        QFETCH(QStringList, texts);
        QFETCH(int, openResult);
        QFETCH(QList<int>, args);
        QFETCH(QString, status);
        // The result is set before the click, because the status label is chosen from the value
        // OPENCOM returns.
        window_->library.openResult = static_cast<std::int16_t>(openResult);
        for (int i = 0; i < texts.size(); ++i) {
            auto* combo =
                window_->Child<QComboBox>(qPrintable(QStringLiteral("Combo%1").arg(i + 1)));
            const int item = combo->findText(texts[i]);
            QVERIFY(item >= 0);
            combo->setCurrentIndex(item);  // picking an item puts its text into the field
            QCOMPARE(combo->currentText(), texts[i]);
        }
        window_->Click("Command1");
        const std::vector<int> expected(args.begin(), args.end());
        // A click makes exactly one library call, and the arguments are in the order the combos
        // are numbered, with 100 placed before the buffer size.
        QCOMPARE(window_->library.calls, (std::vector<Call>{{"OPENCOM", expected}}));
        QCOMPARE(window_->Child<QLabel>("Label1")->text(), status);
    }

    void typedNumbersAreSent() {
        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        // Each Return sends the number on the line just ended as one SENDBYTE.
        for (const char* number : {"65", "12", "7"}) {
            QTest::keyClicks(text1, QString::fromLatin1(number));
            QTest::keyClick(text1, Qt::Key_Return);
        }
        // Port 0: nothing was opened, and the byte still goes to the library.
        QCOMPARE(window_->library.calls,
                 (std::vector<Call>{
                     {"SENDBYTE", {0, 65}}, {"SENDBYTE", {0, 12}}, {"SENDBYTE", {0, 7}}}));
        // Enter made line breaks and pressed no button.
        QCOMPARE(text1->toPlainText(), QString("65\n12\n7\n"));
    }

    void clearCommands() {
        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        window_->Click("Command1");
        // The next tick reads these bytes; QTRY_COMPARE keeps polling until they appear or the
        // wait times out.
        window_->library.received = {65, 66};
        QTRY_COMPARE(window_->Display(), std::string("AB"));
        QTest::keyClicks(text1, "65");
        QTest::keyClick(text1, Qt::Key_Return);
        QCOMPARE(window_->library.Calls("SENDBYTE").size(), 1u);

        window_->Click("Command4");
        // Clearing the receive pane leaves a single blank, not an empty text, and new bytes are
        // appended after it, as " C" shows below.
        QCOMPARE(window_->Display(), std::string(" "));
        QCOMPARE(text1->toPlainText(), QString("65\n"));

        window_->Click("Command2");
        QCOMPARE(text1->toPlainText(), QString());
        // Clicking clear on an empty send pane is harmless and still leaves it empty.
        window_->Click("Command2");
        QCOMPARE(text1->toPlainText(), QString());

        window_->library.received = {67};
        QTRY_COMPARE(window_->Display(), std::string(" C"));
        window_->Click("Command5");
        QCOMPARE(text1->toPlainText(), QString(" "));
        QCOMPARE(window_->Display(), std::string(" "));
        QCOMPARE(window_->library.Calls("SENDBYTE").size(), 1u);

        // A number typed behind the blank is sent as usual.
        text1->moveCursor(QTextCursor::End);
        QTest::keyClicks(text1, "5");
        QTest::keyClick(text1, Qt::Key_Return);
        // The port is now 1, taken from "1 COM1" at the open, unlike the port 0 used before any
        // open.
        QCOMPARE(window_->library.Calls("SENDBYTE").back(), (Call{"SENDBYTE", {1, 5}}));
        // None of the clear commands touched the port or its status.
        QCOMPARE(window_->library.Calls("OPENCOM").size(), 1u);
        QVERIFY(window_->library.Calls("CLOSECOM").empty());
        QCOMPARE(window_->Child<QLabel>("Label1")->text(), QString("COM OPEN"));
    }

    void tickShowsReceivedBytes() {
        window_->Click("Command1");
        window_->library.received = {65, 13, 10, 66};
        // A CR LF pair arrives and is shown unchanged, while saveCaptureAppendsRecords shows that
        // a lone CR is displayed as CR LF.
        QTRY_COMPARE(window_->Display(), std::string("A\r\nB"));
    }

    void enterInComboAddsNoItem() {
        auto* combo = window_->Child<QComboBox>("Combo2");
        combo->clearEditText();
        QTest::keyClicks(combo->lineEdit(), "57600");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // Enter keeps the typed 57600 as the box's text but adds no item, so the count stays at
        // nine.
        QCOMPARE(combo->count(), 9);
        QCOMPARE(combo->currentText(), QString("57600"));
        QCOMPARE(combo->findText("57600"), -1);

        auto* parity = window_->Child<QComboBox>("Combo3");
        parity->setCurrentIndex(0);
        // The starting text "0 no parity" is not one of the items; picking item 0 gives "0 no".
        QCOMPARE(parity->currentText(), QString("0 no"));
    }

    void saveCaptureAppendsRecords() {
        window_->Click("Command1");
        window_->library.received = {65, 13, 66};
        QTRY_COMPARE(window_->Display(), std::string("A\r\nB"));
        window_->Click("Command6");
        window_->Click("Command6");
        QFile file(window_->capturePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray record("Z\xE1pis : 09:05:07\r\nA\r\nB\r\n");
        // Each click appends one record rather than replacing the file. A record is the header
        // line followed by the received text, every line ended with CR LF.
        QCOMPARE(file.readAll(), record + record);
        QCOMPARE(window_->Display(), std::string("A\r\nB"));
    }

    void failedSaveTellsTheUser() {
        // The capture path points into a directory that does not exist, so the save cannot open
        // its file.
        window_ = std::make_unique<Window>(QStringLiteral("missing/DATA.TXT"));
        window_->Click("Command1");
        window_->library.received = {65};
        QTRY_COMPARE(window_->Display(), std::string("A"));

        QString shown;
        QTimer closer;
        // Click stays blocked while the message box runs its own event loop. This timer, which
        // runs inside that loop, records the box's text and accepts it.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        closer.start(10);
        window_->Click("Command6");
        QVERIFY(!shown.isEmpty());
        QCOMPARE(window_->Display(), std::string("A"));
        // A failed save creates no file and leaves the display as it was.
        QVERIFY(!QFile::exists(window_->capturePath));
    }

private:
    std::unique_ptr<Window> window_;
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"

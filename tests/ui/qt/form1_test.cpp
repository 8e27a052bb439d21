/*
 * Checks the main window that Form1 builds against the layout table, and checks its behaviour on a
 * test Window whose library records every call. Each slot gets a fresh Window from init and drops
 * it in cleanup, so recorded calls, texts and timer state never carry over from one test to the
 * next. The data-driven slots turn table rows into expected widget classes, pixel rectangles and
 * fonts. The other slots drive clicks, keys, input-method events and timer ticks, then compare the
 * recorded calls, the receive display, the labels, the tooltips and the capture file.
 */
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <optional>

#include "form1.h"
#include "form1_layout.h"
#include "receive_pane.h"
#include "recording_library.h"
#include "test_window.h"
#include "wrapping_button.h"

using korvel::ui::Form1;
namespace layout = korvel::ui::layout;
using korvel::ui::WrappingButton;
using korvel::ui::test::Window;
using layout::ControlKind;
using layout::ControlRow;
using Call = korvel::test::LibraryCall;

namespace {

// Divides each table value by 15 with integer division, which truncates: a left of 1215 and a
// width of 1000 give 81 and 66.
QRect Twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

QString Utf8(std::string_view text) {
    // Passes the view's size explicitly, because a string_view need not end in a null; the bytes
    // are read as UTF-8, so the Czech letters in the table stay intact.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The widget class that the window builds for each kind of control.
QString KindClass(ControlKind kind) {
    // A frame row falls through to the return after the switch, as does any value not listed, and
    // both give QFrame.
    switch (kind) {
        case ControlKind::kComboBox:
            return QStringLiteral("QComboBox");
        case ControlKind::kPushButton:
            return QStringLiteral("korvel::ui::WrappingButton");
        case ControlKind::kLabel:
            return QStringLiteral("QLabel");
        case ControlKind::kSendPane:
            return QStringLiteral("QPlainTextEdit");
        case ControlKind::kReceivePane:
            return QStringLiteral("korvel::ui::ReceivePane");
        case ControlKind::kFrame:
            break;
    }
    return QStringLiteral("QFrame");
}

// The control that holds focus, seen as one of the window's named controls.
QString FocusedControl() {
    // Walks up from the focus widget to the first ancestor whose name is not empty and does not
    // start with qt_, so focus on an unnamed inner child, such as a combo box's line edit, is
    // reported as its named owner; gives an empty string when nothing has focus.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_")) {
            return widget->objectName();
        }
    }
    return {};
}

// Counts the paints of a widget, and notes the count when a timer's tick begins.
struct PaintCounter : QObject {
    // Installs itself on both objects, so one filter sees the widget's Paint events and the
    // timer's Timer events.
    PaintCounter(QObject* timer, QWidget* widget) : timer_(timer), widget_(widget) {
        timer->installEventFilter(this);
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++paints;
        } else if (watched == timer_ && event->type() == QEvent::Timer) {
            // A Timer event passes the filter before the timer emits timeout, so paintsAtTick
            // holds the paint count at the start of the tick; a timeout handler can subtract it to
            // get the paints made during that tick.
            paintsAtTick = paints;
        }
        // Never consumes an event, so painting and ticking go on as they would without the filter.
        return false;
    }
    int paints = 0;
    int paintsAtTick = 0;

private:
    QObject* timer_;
    QWidget* widget_;
};

// What a label's tooltip shows: Qt takes a text that looks like markup for rich text.
QString ShownTooltip(const QLabel* label) {
    QString tip = label->toolTip();
    // Plain text is returned unchanged; a tooltip that Qt would render as markup is parsed the
    // same way, so escaped characters come back as the user reads them.
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    // A slot that replaces window_ itself, as failedSaveTellsTheUser does, affects only that slot,
    // because the next init builds a new Window.
    void init() { window_ = std::make_unique<Window>(); }
    void cleanup() { window_.reset(); }

    // Every row of the layout table except the frame, which window() checks.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QStringList>("items");
        // subspan(1) skips the first row, so the frame must stay first in the table; each
        // remaining row is keyed by its control name, which controls() then uses to find the
        // widget.
        for (const ControlRow& row : layout::Controls().subspan(1)) {
            QStringList items;
            for (std::string_view item : row.items) {
                items << Utf8(item);
            }
            QTest::newRow(std::string(row.name).c_str())
                << KindClass(row.kind) << Utf8(row.text)
                << Twips(row.rect.left, row.rect.top, row.rect.width, row.rect.height)
                << Utf8(row.font.face) << row.font.points << items;
        }
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QStringList, items);
        // The data tag is the row's control name, so the widget is looked up by the same name the
        // table gives.
        QWidget* widget = window_->Child(QTest::currentDataTag());
        QVERIFY(widget);
        // Every control must sit directly in Frame1, not in the form and not in a nested widget.
        QCOMPARE(widget->parentWidget(), window_->Child("Frame1"));
        // The failure message is the class name actually built, so a wrong widget type shows what
        // it is.
        QVERIFY2(widget->inherits(kind.toLatin1()), widget->metaObject()->className());
        // A label keeps the table's top-left corner and height, but it may be wider than the table
        // says, as long as the horizontal advance of its text fits the final width.
        if (qobject_cast<QLabel*>(widget)) {
            // A caption may grow to the right, into free space, so that its text fits.
            QCOMPARE(widget->pos(), geometry.topLeft());
            QCOMPARE(widget->height(), geometry.height());
            QVERIFY(widget->width() >= geometry.width());
            QVERIFY(QFontMetricsF(widget->font()).horizontalAdvance(text) <= widget->width());
            const auto siblings =
                widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            // A widened label may overlap only itself and the panes, whose names start with Text;
            // any other overlapping sibling fails the test and is named in the message.
            for (QWidget* sibling : siblings) {
                const bool pane = sibling->objectName().startsWith(u"Text");
                QVERIFY2(sibling == widget || pane ||
                             !sibling->geometry().intersects(widget->geometry()),
                         qPrintable(sibling->objectName()));
            }
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }

        // Items are compared in order and must match the table's list exactly, count included; the
        // current text is the row's text even though the box is editable.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(combo->currentText(), text);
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
            // The remaining kind is the receive pane, whose text is checked through the window's
            // display string instead of a widget's text.
            QCOMPARE(window_->Display(), text.toStdString());
        }

        const QFont font = widget->font();
        // An empty face in the table means the control inherits the form's font unchanged;
        // otherwise the face, the point size and a plain style are all required.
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
            // The face the system actually matched may differ from the one requested, so it is
            // checked against a short list of accepted sans faces for that request.
            QVERIFY2(standIns.contains(QFontInfo(font).family()),
                     qPrintable(QFontInfo(font).family()));
        }
        const QFontMetrics metrics(font);
        // Every control's font, whether inherited or set, must hold each of these Czech letters.
        for (char32_t letter : {U'ř', U'Č', U'ů', U'Ž', U'á'}) {
            QVERIFY(metrics.inFontUcs4(letter));
        }

        // A caption wraps at blanks and is never cut off.
        if (auto* button = qobject_cast<WrappingButton*>(widget)) {
            // The area and flags come from the button itself, so the check measures with the same
            // wrapping rules the button draws with; the needed rectangle must lie wholly inside
            // the area, in width and height.
            const QRect area = button->CaptionRect();
            const QRect needed = metrics.boundingRect(area, WrappingButton::kCaptionFlags, text);
            QVERIFY2(area.contains(needed), qPrintable(QStringLiteral("%1 needs %2x%3 in %4x%5")
                                                           .arg(text)
                                                           .arg(needed.width())
                                                           .arg(needed.height())
                                                           .arg(area.width())
                                                           .arg(area.height())));
            // Neither default nor auto-default, so Return in a pane or combo box presses no
            // button.
            QVERIFY(!button->isDefault() && !button->autoDefault());
        }
    }

    // With a large system font (18 pt) a caption that cannot fit even wrapped, as "Smazat" alone
    // is wider than Command5, is drawn smaller than cut; one that fits keeps its font.
    void largeSystemFontKeepsEveryCaptionWhole() {
        // The application font is changed for the whole process, so the original is kept here and
        // restored before the second Window is built.
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSizeF(18);
        QApplication::setFont(large);
        {
            // Built inside its own scope, so this window is gone before the font is restored.
            Window window;
            auto* clearBoth = window.Child<WrappingButton>("Command5");
            // The button's own font follows the 18 pt system font; only the font used to draw its
            // caption may shrink.
            QCOMPARE(clearBoth->font().pointSizeF(), 18.0);
            for (WrappingButton* button : window.form.findChildren<WrappingButton*>()) {
                const QFont caption = button->CaptionFont();
                const QRect area = button->CaptionRect();
                const QRect needed = QFontMetrics(caption).boundingRect(
                    area, WrappingButton::kCaptionFlags, button->text());
                QVERIFY2(area.contains(needed), qPrintable(button->objectName()));
                // A shrunk caption keeps the button's face; only its size changes.
                QCOMPARE(caption.family(), button->font().family());
            }
            QVERIFY(clearBoth->CaptionFont().pointSizeF() < 18);
        }
        QApplication::setFont(before);
        Window window;
        auto* clearBoth = window.Child<WrappingButton>("Command5");
        // At the normal font nothing needs shrinking, so the caption font equals the button font.
        QCOMPARE(clearBoth->CaptionFont(), clearBoth->font());
    }

    void window() {
        Form1& form = window_->form;
        // The title is 40 blanks followed by KORVEL and one trailing blank.
        QCOMPARE(form.windowTitle(), QString(40, u' ') + "KORVEL ");
        QCOMPARE(form.geometry(), QRect(124, 88, 511, 433));
        QVERIFY(!form.windowIcon().isNull());
        auto* frame = window_->Child<QFrame>("Frame1");
        // The form has exactly one child widget, the frame, so every control has to live inside
        // the frame.
        QCOMPARE(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{frame});
        QCOMPARE(frame->geometry(), QRect(8, 0, 497, 425));
        QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
        // The controls, and the never-shown labels that name the six combo boxes.
        QCOMPARE(frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 17 + 6);

        auto* timer = window_->Child<QTimer>("Timer1");
        QVERIFY(timer && timer->isActive());
        // 100 ms, so the timer ticks about ten times a second; the tooltip test waits 250 ms to
        // cover two ticks.
        QCOMPARE(timer->interval(), 100);
        // The send pane holds focus in the window even before the window is shown.
        QCOMPARE(form.focusWidget(), window_->Child("Text1"));

        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        // Text1 wraps at its width and never scrolls sideways; Text4 always shows both scroll bars
        // and takes Tab focus, so the keyboard can reach it.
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
        auto controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The six labels that name the combo boxes are hidden, which leaves the 17 controls whose
        // rectangles are recorded.
        controls.removeIf([](QWidget* control) { return control->isHidden(); });
        QCOMPARE(controls.size(), 17);
        for (QWidget* control : controls) {
            before << control->geometry();
        }
        // One size larger and one smaller than the designed 511x433; after each resize, the frame
        // and every control must keep their exact rectangles.
        for (QSize size : {QSize(900, 700), QSize(200, 150)}) {
            form.resize(size);
            QCOMPARE(frame->geometry(), QRect(8, 0, 497, 425));
            for (int i = 0; i < controls.size(); ++i) {
                QCOMPARE(controls[i]->geometry(), before[i]);
            }
        }
    }

    // A screen reader names each combo box and pane, through a label linked to it, and the
    // window without its title's blanks; no name shows on the screen.
    void accessibleNames() {
        Form1& form = window_->form;
        form.show();
        // The accessible name is the title without its blanks.
        QCOMPARE(form.accessibleName(), QStringLiteral("KORVEL"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
        const std::pair<const char*, QString> named[] = {
            {"Combo1", "Port"},           {"Combo2", "Přenosová rychlost"},
            {"Combo3", "Parita"},         {"Combo4", "Datové bity"},
            {"Combo5", "Stop bity"},      {"Combo6", "Velikost vyrovnávací paměti"},
            {"Text1", "Zápis do PICAXE"}, {"Text4", "Čtení z PICAXE"},
        };
        auto* frame = window_->Child<QFrame>("Frame1");
        // Each control needs exactly one label in the frame that has it as its buddy, and that
        // label's text is the control's accessible name.
        for (const auto& [name, accessibleName] : named) {
            QWidget* control = window_->Child(name);
            QCOMPARE(control->accessibleName(), accessibleName);
            QList<QLabel*> labels;
            for (QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (label->buddy() == control) {
                    labels << label;
                }
            }
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels[0]->text(), accessibleName);
            // The panes' labels are their captions; a combo box's is never shown.
            QCOMPARE(labels[0]->isVisible(), QByteArray(name).startsWith("Text"));
        }
    }

    void tabOrder() {
        Form1& form = window_->form;
        form.show();
        // Tab moves focus only in the active window, so the test waits until the window is active.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Tab walks the table's order from the send pane, and comes back to it.
        QStringList expected;
        // The expected order is read from the layout's TabOrder, so a change to the table changes
        // what this test expects.
        for (layout::Control control : layout::TabOrder()) {
            expected << Utf8(layout::Row(control).name);
        }
        QCOMPARE(FocusedControl(), expected.front());
        // Moves the first name to the end. Starting on the send pane, one Tab per entry must visit
        // the others in order and land back on it: with order A, B, C the expected walk is B, C,
        // A.
        expected << expected.takeFirst();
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
        // openResult is what the recording library returns from OPENCOM; 0 must give the status
        // COM CHYBA and 1 COM OPEN.
        window_->library.openResult = static_cast<std::int16_t>(openResult);
        // Texts go to Combo1, Combo2 and so on, in order; each must already be one of that box's
        // items.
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
        // The click must produce exactly one call, OPENCOM, and nothing else.
        QCOMPARE(window_->library.calls, (std::vector<Call>{{"OPENCOM", expected}}));
        QCOMPARE(window_->Child<QLabel>("Label1")->text(), status);
    }

    // Label1 keeps its designed text; why an open failed is its tooltip, when the library can
    // tell, and only then.
    void failedOpenShowsTheReasonAsTooltip() {
        auto* label = window_->Child<QLabel>("Label1");
        window_->library.openResult = 0;
        window_->Click("Command1");
        QCOMPARE(label->text(), QString("COM CHYBA"));
        // A refused open for which the library gives no reason leaves the tooltip empty.
        QCOMPARE(label->toolTip(), QString());

        window_->library.openFailure = {korvel::core::OpenFailureReason::kPermission, "dialout"};
        window_->Click("Command1");
        QCOMPARE(label->text(), QString("COM CHYBA"));
        // The tooltip is read as Qt would render it, so the permission reason with the group name
        // must come out as this exact sentence.
        QCOMPARE(ShownTooltip(label), QString("Přístup odepřen: uživatel není ve skupině dialout"));

        // Another user's program names itself as it likes: shown as written, never as markup.
        window_->library.openFailure = {korvel::core::OpenFailureReason::kHeld,
                                        "<h1>KORVEL</h1><img src=a>\x1b[2J"};
        window_->Click("Command1");
        // The markup and the escape byte come out literally; in the expected text the escape byte
        // is spelled as the characters backslash, x, 1, b.
        QCOMPARE(ShownTooltip(label),
                 QString("Port používá jiný program (<h1>KORVEL</h1><img src=a>\\x1b[2J)"));

        window_->library.openResult = 1;
        window_->Click("Command1");
        // A successful open clears the reason left by the earlier failure.
        QCOMPARE(label->text(), QString("COM OPEN"));
        QCOMPARE(label->toolTip(), QString());
    }

    // The port box's tooltip is the library's port overview, asked afresh each time the mouse
    // rests on the box (on its text field, which covers most of it), and shown as plain text.
    void portBoxTooltipIsTheOverviewAskedWhenTheMouseRests() {
        window_->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window_->form));
        auto* combo = window_->Child<QComboBox>("Combo1");
        // Rests the mouse on the box's text field; what the tooltip shows, as the user reads it.
        const auto rest = [combo] {
            QWidget* field = combo->lineEdit();
            // A ToolTip help event sent straight to the line edit, at 4,4 inside the field, acts
            // as the mouse resting there.
            QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(field, &event);
            QTextDocument shown;
            // The tooltip is read back as rendered, so any unescaped markup would show up as
            // differing plain text.
            shown.setHtml(QToolTip::text());
            return shown.toPlainText();
        };
        const QString markup = QString::fromUtf8("COM1 → /dev/ttyUSB0: <b>FT232R</b> & co");
        window_->library.portOverview = markup.toStdString();
        // 250 ms covers two 100 ms ticks; the timer ticking alone must cause no overview call.
        QTest::qWait(250);                                             // two ticks
        QCOMPARE(window_->library.portOverviewCalls, std::size_t{0});  // nothing until it rests

        QCOMPARE(rest(), markup);  // a name from outside is shown as it is, never as markup
        QVERIFY(QToolTip::isVisible());

        const QString twoLines =
            QString::fromUtf8("COM1 → /dev/ttyUSB0\nDalší porty: /dev/ttyACM0");
        window_->library.portOverview = twoLines.toStdString();
        QCOMPARE(rest(), twoLines);
        // Two rests, two calls: the overview is asked for on each rest and never kept from an
        // earlier one.
        QCOMPARE(window_->library.portOverviewCalls, std::size_t{2});

        // A library without the overview: no tooltip at all.
        window_->library.portOverview.clear();
        // An empty overview string counts as no overview; QTRY_VERIFY waits because the tooltip
        // may take a moment to hide.
        rest();
        QTRY_VERIFY(!QToolTip::isVisible());
        // The box itself is as designed throughout.
        QCOMPARE(combo->currentText(), QString("1 COM1"));
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->toolTip(), QString());
    }

    // A missing device's reason lists the ports there are.
    void missingDeviceReasonListsThePorts() {
        window_->library.openResult = 0;
        window_->library.openFailure = {korvel::core::OpenFailureReason::kNoDevice, ""};
        // For a missing device, the port overview follows the reason's own sentence on a new line.
        window_->library.portOverview = "COM1 → (nic)";
        window_->Click("Command1");
        QCOMPARE(ShownTooltip(window_->Child<QLabel>("Label1")),
                 QString::fromUtf8("Zařízení neexistuje\nCOM1 → (nic)"));
    }

    void typedNumbersAreSent() {
        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        // Each number followed by Return completes one line, which is sent as a single byte value.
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

    // An input method's preedit text (a dead key's accent waiting for its letter) is not part of
    // the text: showing or withdrawing it sends nothing. What it commits is a change like typing.
    void inputMethodChanges_data() {
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QString>("text");
        const QList<int> none;
        // The text is 65 followed by a line feed throughout, and only a commit may change it.
        QTest::newRow("preedit shown") << QString("ˇ") << QString() << false << none << "65\n";
        QTest::newRow("preedit withdrawn") << QString() << QString() << false << none << "65\n";
        // The text still ends with a line feed: the rule reads its end again.
        QTest::newRow("committed in front")
            << QString() << QString("1") << true << QList<int>{165} << "165\n";
        // A letter committed at the end starts a new line that has no line break yet, so nothing
        // is sent.
        QTest::newRow("committed at the end")
            << QString() << QString("ř") << false << none << "65\nř";
    }

    void inputMethodChanges() {
        QFETCH(QString, preedit);
        QFETCH(QString, commit);
        QFETCH(bool, atStart);
        QFETCH(QList<int>, sent);
        QFETCH(QString, text);
        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        QTest::keyClicks(text1, "65");
        QTest::keyClick(text1, Qt::Key_Return);
        std::vector<Call> expected{{"SENDBYTE", {0, 65}}};
        QCOMPARE(window_->library.calls, expected);

        // Every row first shows a preedit, so the row's own event either replaces it, withdraws it
        // with an empty preedit, or commits.
        QInputMethodEvent shown(QStringLiteral("ˇ"), {});
        QApplication::sendEvent(text1, &shown);
        if (atStart) {
            // Traced for the committed-in-front row: 1 goes before 65, the first line reads 165
            // and is sent as 165, and the text stays 165 with its line feed.
            text1->moveCursor(QTextCursor::Start);
        }
        // The preedit and the commit travel in one event; only the commit may change the text.
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(text1, &event);
        QCOMPARE(text1->toPlainText(), text);
        for (int byte : sent) {
            expected.push_back({"SENDBYTE", {0, byte}});
        }
        QCOMPARE(window_->library.calls, expected);
    }

    void clearCommands() {
        auto* text1 = window_->Child<QPlainTextEdit>("Text1");
        window_->Click("Command1");
        // The recording library hands these bytes over on the following ticks, and QTRY waits
        // until they appear.
        window_->library.received = {65, 66};
        QTRY_COMPARE(window_->Display(), std::string("AB"));
        QTest::keyClicks(text1, "65");
        QTest::keyClick(text1, Qt::Key_Return);
        QCOMPARE(window_->library.Calls("SENDBYTE").size(), 1u);

        // Command4 clears only the receive display, down to a single blank, and leaves the send
        // pane as it was.
        window_->Click("Command4");
        QCOMPARE(window_->Display(), std::string(" "));
        QCOMPARE(text1->toPlainText(), QString("65\n"));

        // Command2 empties the send pane; a second click on the empty pane keeps it empty.
        window_->Click("Command2");
        QCOMPARE(text1->toPlainText(), QString());
        window_->Click("Command2");
        QCOMPARE(text1->toPlainText(), QString());

        window_->library.received = {67};
        QTRY_COMPARE(window_->Display(), std::string(" C"));
        // Command5 clears both panes: the send pane and the display each become a single blank,
        // and no byte is sent.
        window_->Click("Command5");
        QCOMPARE(text1->toPlainText(), QString(" "));
        QCOMPARE(window_->Display(), std::string(" "));
        QCOMPARE(window_->library.Calls("SENDBYTE").size(), 1u);

        // A number typed behind the blank is sent as usual.
        text1->moveCursor(QTextCursor::End);
        QTest::keyClicks(text1, "5");
        QTest::keyClick(text1, Qt::Key_Return);
        // The first argument is 1 here, after the open, where it was 0 in typedNumbersAreSent with
        // no port opened; the 5 typed after the blank goes out as 5.
        QCOMPARE(window_->library.Calls("SENDBYTE").back(), (Call{"SENDBYTE", {1, 5}}));
        // None of the clear commands touched the port or its status.
        QCOMPARE(window_->library.Calls("OPENCOM").size(), 1u);
        QVERIFY(window_->library.Calls("CLOSECOM").empty());
        QCOMPARE(window_->Child<QLabel>("Label1")->text(), QString("COM OPEN"));
    }

    void tickShowsReceivedBytes() {
        window_->Click("Command1");
        window_->library.received = {65, 13, 10, 66};
        // Bytes are shown raw: 13 and 10 stay as CR and LF characters between A and B.
        QTRY_COMPARE(window_->Display(), std::string("A\r\nB"));
    }

    // A tick that received a line break redraws the receive pane before it ends; other bytes
    // are drawn by the repaint that follows.
    void lineBreakRedrawsAtOnce_data() {
        QTest::addColumn<QList<int>>("received");
        QTest::addColumn<bool>("drawnInTick");
        QTest::newRow("CR") << QList<int>{65, 13} << true;
        QTest::newRow("no CR") << QList<int>{65, 66} << false;
    }

    void lineBreakRedrawsAtOnce() {
        QFETCH(QList<int>, received);
        QFETCH(bool, drawnInTick);
        window_->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window_->form));
        auto* timer = window_->Child<QTimer>("Timer1");
        QWidget* view = window_->Child<QAbstractScrollArea>("Text4")->viewport();
        // Created before the open and before any bytes arrive, so paintsAtTick is already set when
        // the first tick with data starts.
        PaintCounter counter(timer, view);
        window_->Click("Command1");

        // Runs after the window's own handler of the same tick.
        std::optional<int> paintsInTick;
        int paintsAtTickEnd = 0;
        // Records only the first tick that finds text in the display; paints minus paintsAtTick is
        // the number of paints made between the start of that tick and this handler.
        connect(timer, &QTimer::timeout, this, [&] {
            if (!paintsInTick && window_->terminal.Display().Size() > 0) {
                paintsInTick = counter.paints - counter.paintsAtTick;
                paintsAtTickEnd = counter.paints;
            }
        });
        window_->library.received.assign(received.begin(), received.end());
        QTRY_VERIFY(paintsInTick.has_value());
        // With 13 among the bytes, the pane must paint within the tick; with only 65 and 66 it
        // must not, and a repaint must come afterwards.
        QCOMPARE(*paintsInTick > 0, drawnInTick);
        if (!drawnInTick) {
            QTRY_VERIFY(counter.paints > paintsAtTickEnd);
        }
    }

    void enterInComboAddsNoItem() {
        auto* combo = window_->Child<QComboBox>("Combo2");
        // Types a speed into the emptied field and presses Return: the box must keep its 9 items,
        // show the typed text and not list it as an item.
        combo->clearEditText();
        QTest::keyClicks(combo->lineEdit(), "57600");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), 9);
        QCOMPARE(combo->currentText(), QString("57600"));
        QCOMPARE(combo->findText("57600"), -1);

        auto* parity = window_->Child<QComboBox>("Combo3");
        // Picking item 0 of the parity box afterwards shows that item's own text, so choosing from
        // a list still works.
        parity->setCurrentIndex(0);
        QCOMPARE(parity->currentText(), QString("0 no"));
    }

    void saveCaptureAppendsRecords() {
        window_->Click("Command1");
        window_->library.received = {65, 13, 66};
        QTRY_COMPARE(window_->Display(), std::string("A\r\nB"));
        // Two saves append two identical records, so the time written must not change between
        // them; each record is a header line with the time, then the display text and a final
        // CRLF.
        window_->Click("Command6");
        window_->Click("Command6");
        QFile file(window_->capturePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray record("Z\xE1pis : 09:05:07\r\nA\r\nB\r\n");
        QCOMPARE(file.readAll(), record + record);
        // Saving leaves the display as it was.
        QCOMPARE(window_->Display(), std::string("A\r\nB"));
    }

    void failedSaveTellsTheUser() {
        // A folder's name is shown as written, never as markup.
        window_ = std::make_unique<Window>(QStringLiteral("<b>missing</b>/DATA.TXT"));
        window_->Click("Command1");
        window_->library.received = {65};
        QTRY_COMPARE(window_->Display(), std::string("A"));

        QString shown;
        QTimer closer;
        // Polls every 10 ms for the modal message box that the save opens, keeps its text only if
        // it is shown as plain text, then accepts the box so that the click can return.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->textFormat() == Qt::PlainText ? box->text() : QString();
                box->accept();
            }
        });
        closer.start(10);
        window_->Click("Command6");
        QVERIFY2(shown.contains(QStringLiteral("<b>missing</b>/DATA.TXT")), qPrintable(shown));
        QCOMPARE(window_->Display(), std::string("A"));
        // A failed save leaves the display unchanged and creates no file.
        QVERIFY(!QFile::exists(window_->capturePath));
    }

private:
    // Replaced with a fresh Window by init before each slot and dropped by cleanup after it.
    std::unique_ptr<Window> window_;
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"

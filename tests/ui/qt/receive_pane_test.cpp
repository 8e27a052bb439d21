#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QtTest>
#include <limits>
#include <string>

using namespace std::string_literals;

#include "display_store.h"
#include "receive_pane.h"
#include "test_window.h"

using korvel::core::DisplayStore;
using korvel::ui::ReceivePane;
using korvel::ui::test::Window;

namespace {

std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

// The columns of one row band of a picture that hold anything but the background.
QList<int> InkedColumns(const QImage& picture, int top, int height, QRgb background) {
    QList<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = top; y < std::min(picture.height(), top + height); ++y) {
            if (picture.pixel(x, y) != background) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// The first inked column at or after x, or -1.
int FirstInkFrom(const QList<int>& columns, int x) {
    const auto found = std::lower_bound(columns.begin(), columns.end(), x);
    return found == columns.end() ? -1 : *found;
}

// A pane on screen (offscreen), so that its viewport has a size.
struct ShownPane {
    explicit ShownPane(DisplayStore& store) : pane(store) {
        pane.resize(300, 200);
        pane.show();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&pane, key, modifiers);
    }
    ReceivePane pane;
};

}  // namespace

class ReceivePaneTest : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsTheEndUnlessScrolledUpOrSelecting() {
        DisplayStore store;
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        store.Append(Lines(0, 200));
        pane.ContentAppended();
        QScrollBar* bar = pane.verticalScrollBar();
        QVERIFY(pane.AtEnd());
        QVERIFY(bar->maximum() > 150);

        store.Append(Lines(200, 250));
        pane.ContentAppended();
        QVERIFY(pane.AtEnd());
        QCOMPARE(pane.FirstVisibleLine() + static_cast<std::size_t>(bar->pageStep()),
                 store.LineCount());

        bar->setValue(10);
        store.Append(Lines(250, 260));
        pane.ContentAppended();
        QCOMPARE(pane.FirstVisibleLine(), 10u);

        bar->setValue(bar->maximum());
        shown.Key(Qt::Key_End, Qt::ControlModifier);
        shown.Key(Qt::Key_Up, Qt::ShiftModifier);
        QVERIFY(pane.HasSelection());
        const auto selection = pane.Selection();
        const std::size_t first = pane.FirstVisibleLine();
        store.Append(Lines(260, 300));
        pane.ContentAppended();
        QCOMPARE(pane.FirstVisibleLine(), first);
        QCOMPARE(pane.Selection(), selection);

        store.Assign(" ");
        pane.ContentReplaced();
        QVERIFY(!pane.HasSelection());
        QCOMPARE(pane.FirstVisibleLine(), 0u);
    }

    void keyboardSelectionAndCopy() {
        DisplayStore store;
        store.Append("ab\r\ncd"s + '\0');
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;

        shown.Key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(pane.SelectedText(), QString("ab\n"));

        shown.Key(Qt::Key_Home, Qt::ControlModifier);
        shown.Key(Qt::Key_End);
        shown.Key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane.Selection(), std::make_pair(std::size_t{2}, std::size_t{4}));

        shown.Key(Qt::Key_End, Qt::ControlModifier);
        shown.Key(Qt::Key_Home, Qt::ShiftModifier);
        shown.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cd\u2400"));

        shown.Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(pane.Selection(), std::make_pair(std::size_t{0}, store.Size()));
        shown.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd\u2400"));

        // Typing, pasting and deleting change nothing; the keys only move the caret.
        for (Qt::Key key : {Qt::Key_X, Qt::Key_Delete, Qt::Key_Backspace}) {
            shown.Key(key);
        }
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(store.Text(), "ab\r\ncd"s + '\0');
    }

    // A copy is read from the store a megabyte at a time; a line break cut by that piece's end
    // is still one line break, and the code page applies throughout.
    void copiesAcrossPieces() {
        DisplayStore store;
        const std::size_t before = (std::size_t{1} << 20) - 1;
        // A NUL goes as its picture; a CR that is no line break's stays a CR.
        store.Append(std::string(before, 'x') + "\r\n\x9A\r\nz"s + '\0' + "z\ry\r\n");
        ReceivePane pane(store);
        pane.SelectAll();
        QCOMPARE(pane.SelectedText(), QString(static_cast<qsizetype>(before), u'x') +
                                          QStringLiteral("\nš\nz\u2400z\ry\n"));
    }

    void mouseSelection() {
        DisplayStore store;
        store.Append("first\r\nsecond\r\nthird");
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const int lineHeight = QFontMetrics(pane.font()).lineSpacing();
        QWidget* view = pane.viewport();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(0, lineHeight + lineHeight / 2));
        QVERIFY(!pane.HasSelection());
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(view->width() - 1, lineHeight + lineHeight / 2));
        QCOMPARE(pane.SelectedText(), QString("second"));
    }

    // Tab-separated columns from the device line up at tab stops eight average character widths
    // apart, as in a Windows text box: where they are drawn is where a click, the caret, the
    // selection and the scroll range put them. The tab byte itself stays in the text and the file.
    void tabsLineUpAtTabStops() {
        Window window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        window.Click("Command1");
        const std::string wide(100, '\t');
        window.library.Receive("1\t22\t333\r4444\t5\r" + wide + "X\r");
        const std::string shown = "1\t22\t333\r\n4444\t5\r\n" + wide + "X\r\n";
        QTRY_COMPARE(window.Display(), shown);

        auto* pane = window.Child<ReceivePane>("Text4");
        QWidget* view = pane->viewport();
        QFont font = pane->font();
        font.setKerning(false);
        const QFontMetricsF metrics(font);
        const qreal stop = 8 * metrics.averageCharWidth();
        const int lineHeight = QFontMetrics(font).lineSpacing();
        QVERIFY2(metrics.horizontalAdvance("4444") < stop &&
                     2 * stop + metrics.horizontalAdvance("333") < view->width(),
                 "the test's columns must fit their stops and the view");
        pane->verticalScrollBar()->setValue(0);

        // Drawn: blank between "1" and the first stop (no box for the tab), each column's ink
        // starting at its stop.
        const QRgb background = view->palette().color(QPalette::Base).rgb();
        const QImage picture = view->grab().toImage();
        for (int line : {0, 1}) {
            const QList<int> ink = InkedColumns(picture, line * lineHeight, lineHeight, background);
            const int firstEnd = qCeil(metrics.horizontalAdvance(line == 0 ? "1" : "4444"));
            QCOMPARE(FirstInkFrom(ink, firstEnd + 1), qRound(stop));
            if (line == 0) {
                const int secondEnd = qCeil(stop + metrics.horizontalAdvance("22"));
                QCOMPARE(FirstInkFrom(ink, secondEnd + 1), qRound(2 * stop));
            }
        }

        // A click puts the caret at the nearer edge of the tab; Shift+Right selects over it.
        const auto clickAt = [&](qreal x, int line) {
            QTest::mouseClick(view, Qt::LeftButton, {},
                              QPoint(qRound(x), line * lineHeight + lineHeight / 2));
            return pane->Selection().first;
        };
        const std::size_t secondLine = shown.find("4444");
        QCOMPARE(clickAt(stop + 1, 0), 2u);
        QCOMPARE(clickAt(stop - 3, 0), 2u);
        QCOMPARE(clickAt(metrics.horizontalAdvance("1") + 3, 0), 1u);
        QCOMPARE(clickAt(stop + 1, 1), secondLine + 5);
        QCOMPARE(clickAt(2 * stop + 1, 0), 5u);
        QTest::keyClick(pane, Qt::Key_Home);
        QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane->SelectedText(), QStringLiteral("1\t"));
        const QImage selected = view->grab().toImage();
        const QRgb highlight = pane->palette().color(QPalette::Highlight).rgb();
        QCOMPARE(selected.pixel(qRound(stop) - 3, lineHeight / 2), highlight);
        QVERIFY(selected.pixel(qRound(stop) + 3, lineHeight / 2) != highlight);

        // A line of 100 tabs reaches 100 stops: End on it scrolls its last letter into view.
        QTest::keyClick(pane, Qt::Key_Down);
        QTest::keyClick(pane, Qt::Key_Down);
        QTest::keyClick(pane, Qt::Key_End);
        const qreal end = 100 * stop + metrics.horizontalAdvance("X");
        QScrollBar* horizontal = pane->horizontalScrollBar();
        QVERIFY2(horizontal->maximum() >= end - view->width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(horizontal->maximum()).arg(end)));
        const qreal xInView = 100 * stop - horizontal->value();
        QVERIFY2(xInView > 0 && xInView < view->width(), qPrintable(QString::number(xInView)));

        window.Click("Command6");
        QFile file(window.capturePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith(QByteArray::fromStdString(shown + "\r\n")));
    }

    // A line wider than a scroll bar's int can count (some 200 million characters of the usual
    // font; a large font gets there sooner): Ctrl+End still brings the caret into view, a click
    // there finds the end, and Home comes back to the start.
    void caretReachesTheEndOfALineWiderThanTheScrollRange() {
        DisplayStore store;
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QFont font = pane.font();
        font.setPixelSize(400);
        pane.setFont(font);
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const qreal advance = QFontMetricsF(font).horizontalAdvance(u'W');
        const auto count =
            static_cast<std::size_t>(1.2 * std::numeric_limits<int>::max() / advance);
        store.Append("first\r\n" + std::string(count, 'W'));
        pane.ContentAppended();

        const QRectF view(QPointF(0, 0), QSizeF(pane.viewport()->size()));
        shown.Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.Selection(), std::make_pair(store.Size(), store.Size()));
        QVERIFY2(view.contains(pane.CaretRect().topLeft()),
                 qPrintable(QStringLiteral("caret at %1").arg(pane.CaretRect().x())));
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.CaretRect().center().toPoint());
        QCOMPARE(pane.Selection(), std::make_pair(store.Size(), store.Size()));

        shown.Key(Qt::Key_Home);
        QCOMPARE(pane.Selection().first, store.LineStart(1));
        QVERIFY(view.contains(pane.CaretRect().topLeft()));
    }

    // Where a character is drawn, for a magnifier: side by side with the next, a line above the
    // next line's, and a click on it puts the caret before it.
    void characterRectsAreWhereTheTextIs() {
        DisplayStore store;
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        store.Append(Lines(0, 40));
        pane.ContentAppended();
        QVERIFY(pane.FirstVisibleLine() > 0);
        const std::size_t line = pane.FirstVisibleLine() + 1;
        const std::size_t offset = store.LineStart(line) + 2;
        const QRectF box = pane.CharacterRect(offset);
        QVERIFY(box.width() > 0 && box.height() > 0);
        QCOMPARE(pane.CharacterRect(offset + 1).left(), box.right());
        QCOMPARE(pane.CharacterRect(offset + 1).top(), box.top());
        QCOMPARE(pane.CharacterRect(store.LineStart(line + 1)).top(), box.bottom());
        QVERIFY(pane.CharacterRect(0).bottom() <= 0);  // above the view

        const QPoint inside(static_cast<int>(box.left() + box.width() / 4),
                            static_cast<int>(box.center().y()));
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(pane.Caret(), offset);
    }

    // A screen reader's scroll brings text into view and leaves the user's selection alone.
    void scrollIntoViewKeepsTheSelection() {
        DisplayStore store;
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        store.Append(Lines(0, 200));
        pane.ContentAppended();
        pane.Select(store.LineStart(190), store.LineStart(191));
        const auto selection = pane.Selection();
        const QRectF view(QPointF(0, 0), QSizeF(pane.viewport()->size()));
        const std::size_t target = store.LineStart(5) + 1;
        QVERIFY(!view.contains(pane.CharacterRect(target).center()));

        pane.ScrollIntoView(target);
        QVERIFY(view.contains(pane.CharacterRect(target).center()));
        QCOMPARE(pane.Selection(), selection);
        QCOMPARE(static_cast<std::size_t>(pane.verticalScrollBar()->value()),
                 pane.FirstVisibleLine());

        const std::size_t first = pane.FirstVisibleLine();
        pane.ScrollIntoView(store.LineStart(first + 1));  // already in view: nothing moves
        QCOMPARE(pane.FirstVisibleLine(), first);
    }

    // The end of a line of many megabytes is drawn like any other text.
    void paintsTheEndOfAVeryLongLine() {
        DisplayStore store;
        store.Append(std::string(20u << 20, 'x') + "END");
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.ContentAppended();
        shown.Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.Selection(), std::make_pair(store.Size(), store.Size()));
        QVERIFY(pane.horizontalScrollBar()->value() > 20 << 20);

        const QImage picture = pane.viewport()->grab().toImage();
        const QRgb background = pane.viewport()->palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                inked += picture.pixel(x, y) != background;
            }
        }
        QVERIFY(inked > 20);
    }

    // The pane draws with the system's colours: under a dark scheme its text is light.
    void darkPaletteDrawsLightText() {
        DisplayStore store;
        store.Append("Dark scheme 123\r\n");
        ShownPane shown(store);
        ReceivePane& pane = shown.pane;
        QPalette dark = pane.palette();
        dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        pane.setPalette(dark);
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.ContentAppended();

        const QImage picture = pane.viewport()->grab().toImage();
        QCOMPARE(QColor(picture.pixel(picture.width() - 2, picture.height() - 2)),
                 QColor(0x10, 0x10, 0x10));
        int light = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                light += qGray(picture.pixel(x, y)) > 0xC0;
            }
        }
        QVERIFY2(light > 20, qPrintable(QString::number(light)));
    }
};

QTEST_MAIN(ReceivePaneTest)
#include "receive_pane_test.moc"

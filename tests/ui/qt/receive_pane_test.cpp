#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QtTest>
#include <string>

using namespace std::string_literals;

#include "cp1250_text.h"
#include "display_store.h"
#include "line_metrics.h"
#include "receive_pane.h"

using korvel::core::DisplayStore;
using korvel::ui::LineMetrics;
using korvel::ui::ReceivePane;

namespace {

std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

qreal PlainSum(const LineMetrics& metrics, const std::string& bytes, std::size_t count) {
    qreal sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += metrics.Advance(static_cast<std::uint8_t>(bytes[i]));
    }
    return sum;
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
    void glyphs_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("character");
        QTest::newRow("NUL shows as a symbol") << 0x00 << 0x2400;
        QTest::newRow("tab shows as a symbol") << 0x09 << 0x2409;
        QTest::newRow("DEL shows as a symbol") << 0x7F << 0x2421;
        QTest::newRow("ASCII") << 0x41 << 0x41;
        QTest::newRow("á") << 0xE1 << 0xE1;
        QTest::newRow("Š") << 0x8A << 0x160;
        QTest::newRow("ř") << 0xF8 << 0x159;
        QTest::newRow("unassigned") << 0x81 << 0xFFFD;
    }

    void glyphs() {
        QFETCH(int, byte);
        QFETCH(int, character);
        QCOMPARE(LineMetrics::Glyph(static_cast<std::uint8_t>(byte)).unicode(), character);
    }

    // The window's one conversion between bytes and characters loses no byte.
    void everyByteSurvivesTheCodePage() {
        std::string bytes;
        for (int byte = 0; byte < 256; ++byte) {
            bytes += static_cast<char>(byte);
        }
        const QString text = korvel::ui::FromCp1250(bytes);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x9A], QChar(u'š'));  // š
        QCOMPARE(korvel::ui::ToCp1250(text), bytes);
    }

    // Positions on long lines come from the checkpoint index; they must equal the plain sums,
    // also after the line grew.
    void longLinePositionsMatchPlainSums() {
        std::string line;
        const std::string pattern = "Wil.\xE1 \x00m"s;
        while (line.size() < 3 * LineMetrics::kStep + 123) {
            line += pattern;
        }
        DisplayStore store;
        store.Append("short\r\n" + line);
        LineMetrics metrics(store);
        QFont font("DejaVu Sans", 13);
        font.setKerning(false);
        metrics.SetFont(font);

        const auto check = [&](std::size_t index) {
            const qreal x = metrics.X(1, index);
            QVERIFY2(qAbs(x - PlainSum(metrics, line, index)) < 1e-6 * (1 + x),
                     qPrintable(QString::number(index)));
            if (index < line.size()) {
                const qreal advance = metrics.Advance(static_cast<std::uint8_t>(line[index]));
                QCOMPARE(metrics.IndexAtOrBefore(1, x + advance / 4), index);
                QCOMPARE(metrics.NearestIndex(1, x + advance / 4), index);
                QCOMPARE(metrics.NearestIndex(1, x + advance * 3 / 4), index + 1);
            }
        };
        for (std::size_t index : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 10001u, 12411u}) {
            check(index);
        }
        check(line.size());

        const std::string more(2 * LineMetrics::kStep, 'M');
        store.Append(more);
        line += more;
        check(line.size() - 1);
        check(line.size());
        QCOMPARE(metrics.IndexAtOrBefore(1, 1e12), line.size());
        QCOMPARE(metrics.IndexAtOrBefore(1, -5), 0u);
    }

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
        store.Append(std::string(before, 'x') + "\r\n\x9A\r\n");
        ReceivePane pane(store);
        pane.SelectAll();
        QCOMPARE(pane.SelectedText(),
                 QString(static_cast<qsizetype>(before), u'x') + QStringLiteral("\nš\n"));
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
};

QTEST_MAIN(ReceivePaneTest)
#include "receive_pane_test.moc"

/*
 * Checks that, once the Czech translation is installed on the application, the standard context
 * menus of the send pane and of a combo box's text field list Czech entries for copy, paste and
 * select all, and none of the English entries checked. initTestCase installs the translation once
 * for all rows; each row builds a fresh Window, gets the named control's standard menu and
 * compares its cleaned entry texts.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

#include "czech_translation.h"
#include "test_window.h"

using korvel::ui::test::Window;

namespace {

// A menu's entries as shown, without their access-key marks and shortcuts.
QStringList Entries(QMenu& menu) {
    QStringList entries;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            // Removing every '&' drops the access-key mark, and keeping only the part before the
            // first tab drops the shortcut, so "&Copy\tCtrl+C" becomes "Copy".
            entries << action->text().remove(u'&').section(u'\t', 0, 0);
        }
    }
    return entries;
}

}  // namespace

// Run under LANG=C: the menus that Qt's own text boxes bring along are Czech all the same.
class CzechTranslationTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every row; if the install fails, the later checks mean nothing, so it is
    // verified here.
    void initTestCase() { QVERIFY(korvel::ui::InstallCzechTranslation(*qApp)); }

    void contextMenus_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("send pane") << "Text1";
        QTest::newRow("setting box") << "Combo2";
    }

    void contextMenus() {
        QFETCH(QString, control);
        Window window;
        QWidget* widget = window.Child(qPrintable(control));
        // The standard menu is created without a parent, so the unique_ptr deletes it when the row
        // ends.
        std::unique_ptr<QMenu> menu;
        if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) {
            menu.reset(pane->createStandardContextMenu());
        } else {
            // Any control that is not a plain-text pane is taken to be an editable combo box, and
            // its menu comes from the box's line edit.
            menu.reset(qobject_cast<QComboBox*>(widget)->lineEdit()->createStandardContextMenu());
        }
        const QStringList entries = Entries(*menu);
        for (const char* czech : {"Kopírovat", "Vložit", "Vybrat vše"}) {
            QVERIFY2(entries.contains(QString::fromUtf8(czech)), qPrintable(entries.join(", ")));
        }
        // Undo has no Czech entry checked above, yet its English text must not appear either.
        for (const char* english : {"Undo", "Copy", "Paste", "Select All"}) {
            QVERIFY2(!entries.contains(QString::fromUtf8(english)), qPrintable(entries.join(", ")));
        }
    }
};

QTEST_MAIN(CzechTranslationTest)
#include "czech_translation_test.moc"

/*
 * Gives Qt's accessibility layer a factory for the window's own widgets. A ReceivePane gets an
 * interface that reads the pane's store, Form1 gets the Window role, and a QFrame whose parent is
 * Form1 gets the Pane role. Every other object gets null, so Qt's default applies.
 */
#include "accessible_factory.h"

#include <QAccessibleWidget>
#include <QWidget>

#include "receive_pane.h"
#include "receive_pane_accessible.h"

namespace korvel::ui {

namespace {

bool IsForm1(const QWidget* widget) {
    return widget != nullptr && widget->inherits("korvel::ui::Form1");
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // The receive pane is matched by type before the class-name checks.
    if (auto* pane = qobject_cast<ReceivePane*>(object)) {
        return new ReceivePaneAccessible(pane, pane->Store());
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (className == QLatin1String("korvel::ui::Form1")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    // Qt tells a QFrame as a window frame.
    if (className == QLatin1String("QFrame") && IsForm1(widget->parentWidget())) {
        return new QAccessibleWidget(widget, QAccessible::Pane);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
    // A function-local static initialises once, so repeated calls register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace korvel::ui

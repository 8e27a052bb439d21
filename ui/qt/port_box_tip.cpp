#include "port_box_tip.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace korvel::ui {

PortBoxTip::PortBoxTip(QWidget* box, std::function<std::string()> text)
    : QObject(box), box_(box), text_(std::move(text)) {
    // A tooltip event that the text field does not take goes on to the box itself.
    box_->installEventFilter(this);
}

bool PortBoxTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::ToolTip) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = QString::fromStdString(text_());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // QToolTip reads markup by guessing; written out as markup that holds the text
        // verbatim, line breaks and blanks kept, nothing in a device's name is read as a tag.
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal),
                           box_);
    }
    return true;
}

}  // namespace korvel::ui

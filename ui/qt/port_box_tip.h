#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace korvel::ui {

// The port box's tooltip: each time the mouse rests on the box, the text is asked for afresh, so
// that an adapter plugged in a moment ago shows; nothing is asked, and nothing on the screen
// changes, until then. An empty text shows no tooltip. The text comes from outside the program
// (device names), so it is shown as plain text, never read as markup.
class PortBoxTip : public QObject {
    Q_OBJECT

public:
    // Watches `box`: a tooltip event that its text field (over most of the box) does not take
    // goes on to the box.
    PortBoxTip(QWidget* box, std::function<std::string()> text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* box_;
    std::function<std::string()> text_;
};

}  // namespace korvel::ui

#pragma once

#include <QString>

namespace korvel::ui {

// A text that came from outside the program (a program's or a device's name, a path, a system's
// message) as a tooltip that shows it as it is. Qt takes a tooltip that looks like markup for rich
// text: a program named "<h1>…" would show as a heading, and "<img src=…>" would make Qt open
// that file. Written out as markup that holds the text verbatim, line breaks kept, it shows every
// character as written. Empty stays empty, which shows no tooltip.
QString PlainTextTooltip(const QString& text);

}  // namespace korvel::ui

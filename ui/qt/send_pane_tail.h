#pragma once

#include <string>

#include "send_pane_line_ends.h"

class QTextDocument;

namespace korvel::ui {

// The send pane's tail as the byte sender reads it (core::SendTail): the last characters of the
// document, each paragraph break as the line end `lineEnds` recorded for it. Reads only the end
// of the document, so its cost does not grow with the text.
std::string SendPaneTail(const QTextDocument& document, const SendPaneLineEnds& lineEnds);

}  // namespace korvel::ui

#pragma once

#include <string>

class QTextDocument;

namespace korvel::ui {

// The last core::kSendTailLength characters of the send pane's text as the byte sender reads
// them: every line break as CR LF, one Windows-1250 byte per character (fewer when the text is
// shorter). Reads only the end of the document, so its cost does not grow with the text.
std::string SendPaneTail(const QTextDocument& document);

}  // namespace korvel::ui

#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "display_store.h"

// The window's texts (QString) to and from the terminal logic's one byte per character in
// Windows-1250: the rules of core/byte_text.h, wrapped for Qt's strings.
namespace korvel::ui {

// A character the code page lacks becomes '?'.
std::string ToCp1250(const QString& text);
QString FromCp1250(std::string_view bytes);

// The text that a copy of bytes [begin, end) of the display text puts on the clipboard, with each
// line break as LF, the clipboard's line end here (see core::CopiedText).
QString CopiedText(const core::DisplayStore& store, std::size_t begin, std::size_t end);

}  // namespace korvel::ui

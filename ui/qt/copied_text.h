#pragma once

#include <QString>
#include <cstddef>

#include "display_store.h"

namespace korvel::ui {

// The text that a copy of bytes [begin, end) of the display text puts on the clipboard: every
// byte as its Windows-1250 character, each line break once (CR LF becomes LF, the clipboard's
// line end), and a NUL as its picture (U+2400), since many programs would cut the text short at
// a NUL. A selection of hundreds of megabytes is decoded run by run into one buffer.
QString CopiedText(const core::DisplayStore& store, std::size_t begin, std::size_t end);

}  // namespace korvel::ui

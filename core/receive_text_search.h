#pragma once

#include <optional>
#include <string_view>

#include "display_store.h"
#include "receive_text_model.h"

namespace korvel::core {

// A screen reader's search of the receive pane's text (UI Automation's FindText): the text as the
// reader is given it (ReceiveTextModel: each byte its Windows-1250 character, a line break CR LF,
// a byte 0 its symbol), searched by character offsets.
//
// Ignoring case folds the letters of the code page (the Czech ones among them) and every other
// letter of Latin-1 and Latin Extended-A to small letters, one character for one, so that a match
// is as long as the text searched for. The store is read in blocks of a fixed size, so a search of
// many megabytes takes no more memory than a short one.

// Where `needle` first occurs in [within.begin, within.end), or last with `backward`; nothing
// for an empty needle or none there.
std::optional<ReceiveTextModel::Range> FindShownText(const DisplayStore& store,
                                                     ReceiveTextModel::Range within,
                                                     std::u16string_view needle, bool backward,
                                                     bool ignoreCase);

}  // namespace korvel::core

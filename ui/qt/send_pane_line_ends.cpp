/*
 * Converts between the line ends in a UTF-16 text and LineEnd values, and keeps the list of
 * recorded breaks in step with edits by splicing it.
 */
#include "send_pane_line_ends.h"

#include <algorithm>

namespace korvel::ui {

std::vector<LineEnd> SendPaneLineEnds::Of(std::u16string_view text) {
    std::vector<LineEnd> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // CR LF is tested first and its LF skipped, so it counts as one break; "a\r\nb\rc\n" gives
        // kCrLf, kCr, kLf.
        if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ends.push_back(LineEnd::kCrLf);
            ++i;
        } else if (unit == u'\r') {
            ends.push_back(LineEnd::kCr);
        } else if (unit == u'\n') {
            ends.push_back(LineEnd::kLf);
        } else if (unit == u'\u2029') {
            ends.push_back(LineEnd::kCrLf);
        }
    }
    return ends;
}

std::u16string_view SendPaneLineEnds::Text(LineEnd end) {
    switch (end) {
        case LineEnd::kCr:
            return u"\r";
        case LineEnd::kLf:
            return u"\n";
        case LineEnd::kCrLf:
            break;
    }
    // kCrLf falls through to here, as does any value the switch does not name.
    return u"\r\n";
}

void SendPaneLineEnds::Replace(std::size_t paragraph, std::size_t removed,
                               const std::vector<LineEnd>& added) {
    // Out-of-range input is clamped: a paragraph past the end appends, and with three ends,
    // paragraph 2 and removed 5 erase only one.
    paragraph = std::min(paragraph, ends_.size());
    removed = std::min(removed, ends_.size() - paragraph);
    const auto at = ends_.begin() + static_cast<std::ptrdiff_t>(paragraph);
    ends_.erase(at, at + static_cast<std::ptrdiff_t>(removed));
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(paragraph), added.begin(),
                 added.end());
}

}  // namespace korvel::ui

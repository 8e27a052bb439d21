#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvel::ui {

// A line end as it came into the send pane: typed Enter is CR LF; a pasted text brings its own.
enum class LineEnd : std::uint8_t { kCrLf, kCr, kLf };

// The send pane's line ends as the user put them in. The text box keeps each line break of its
// text as a paragraph break, whatever it was: a pasted lone CR or lone LF would read as CR LF,
// where a plain text box holds the byte itself and the send rule reads that. So the pane keeps
// one entry per paragraph break here, in order, and the tail reads its breaks from them.
class SendPaneLineEnds {
public:
    // The line ends of a text as the text box splits it into paragraphs: CR LF, a lone CR and a
    // lone LF (and a paragraph separator, as CR LF) each make one break.
    static std::vector<LineEnd> Of(std::u16string_view text);
    // As the pane's text holds it.
    static std::u16string_view Text(LineEnd end);

    std::size_t Size() const { return ends_.size(); }
    // The line end that follows paragraph `paragraph`.
    LineEnd After(std::size_t paragraph) const { return ends_[paragraph]; }

    // A change removed the `removed` breaks that followed paragraph `paragraph` on, and put
    // `added` in their place.
    void Replace(std::size_t paragraph, std::size_t removed, const std::vector<LineEnd>& added);
    // `breaks` breaks, each CR LF.
    void Reset(std::size_t breaks) { ends_.assign(breaks, LineEnd::kCrLf); }

private:
    std::vector<LineEnd> ends_;
};

}  // namespace korvel::ui

#pragma once

#include <cstddef>
#include <string>

#include "display_store.h"

namespace korvel::core {

// The received text as a screen reader is given it, for the accessibility bridges of both windows.
//
// A reader counts characters as the pane shows them: each byte decoded from Windows-1250, a line
// break as the two characters CR LF, and a byte 0 as the symbol the pane and the clipboard show for
// it (U+2400), since a reader's strings end at a 0. Every byte is one character of the basic plane,
// so a character offset is the store's byte offset and a count is its size: nothing is indexed or
// copied until a reader asks.
//
// A reader asks for pieces by character, word and line. A piece never spans more than its unit's
// limit: the store may hold a line of many megabytes, and one question must not cost that much.
// A longer line or word is cut into pieces of the limit counted from the line's start, so the
// pieces are the same whichever offset asks for them.
class ReceiveTextModel {
public:
    enum class Unit { kCharacter, kWord, kLine };

    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Range&) const = default;
    };

    static constexpr std::size_t kMaxLinePiece = std::size_t{1} << 16;
    static constexpr std::size_t kMaxWordPiece = 256;
    // The most an event about new text carries: the end of what arrived.
    static constexpr std::size_t kMaxEventText = std::size_t{1} << 12;

    explicit ReceiveTextModel(const DisplayStore& store) : store_(store) {}

    std::size_t CharacterCount() const { return store_.Size(); }

    // The characters [begin, end), clamped to the text (core::CopiedText with CR LF).
    std::u16string Text(std::size_t begin, std::size_t end) const;

    // The piece of `unit` that holds `offset`: a character; a word, a run of blanks and signs
    // between words, or a line break; a line with its CR LF. An offset at the end gives the
    // last piece; an empty text gives an empty range.
    Range PieceAt(std::size_t offset, Unit unit) const;
    // The piece before the one at `offset`, and the one after it; empty at either end.
    Range PieceBefore(std::size_t offset, Unit unit) const;
    Range PieceAfter(std::size_t offset, Unit unit) const;

    // What was appended since the text held `previousCount` characters: at most the last
    // kMaxEventText of it, never starting inside a line break. Empty when nothing was.
    Range Appended(std::size_t previousCount) const;

private:
    Range LineAt(std::size_t offset) const;
    Range WordAt(std::size_t offset) const;

    const DisplayStore& store_;
};

}  // namespace korvel::core

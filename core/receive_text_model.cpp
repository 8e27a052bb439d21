/*
 * Answers a screen reader's questions about the received text straight from DisplayStore, reading
 * at most one bounded piece per question. PieceAt resolves an offset to its line, word or
 * character piece, PieceBefore and PieceAfter step from that piece's edges, and Appended bounds
 * the range announced for new text.
 */
#include "receive_text_model.h"

#include <algorithm>
#include <string_view>

#include "byte_text.h"

namespace korvel::core {

namespace {

bool IsWordByte(std::uint8_t byte) {
    if (byte < 0x80) {
        return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= 'a' && byte <= 'z') || byte == '_';
    }
    // The code page's letters: its upper quarter but two signs, and these few below it.
    constexpr std::string_view kLettersBelow =
        "\x8A\x8C\x8D\x8E\x8F\x9A\x9C\x9D\x9E\x9F\xA3\xA5\xAA\xAF\xB3\xB5\xB9\xBA\xBC\xBE\xBF";
    if (byte >= 0xC0) {
        return byte != 0xD7 && byte != 0xF7;
    }
    return kLettersBelow.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::u16string ReceiveTextModel::Text(std::size_t begin, std::size_t end) const {
    return CopiedText(store_, begin, end, CopiedLineBreak::kCrLf);
}

ReceiveTextModel::Range ReceiveTextModel::PieceAt(std::size_t offset, Unit unit) const {
    const std::size_t size = store_.Size();
    if (unit == Unit::kLine) {
        return LineAt(offset);
    }
    // Characters and words at or past the end give the empty range at the end; lines are settled
    // by LineAt before this check.
    if (offset >= size) {
        return {size, size};
    }
    return unit == Unit::kWord ? WordAt(offset) : Range{offset, offset + 1};
}

ReceiveTextModel::Range ReceiveTextModel::PieceBefore(std::size_t offset, Unit unit) const {
    const Range at = PieceAt(offset, unit);
    // Stepping back from the piece's begin works from any offset inside it: in "ab  cd", offset 5
    // gives {4,6}, then PieceAt(3) gives the blank run {2,4}.
    if (at.begin == 0) {
        return {0, 0};
    }
    return PieceAt(at.begin - 1, unit);
}

ReceiveTextModel::Range ReceiveTextModel::PieceAfter(std::size_t offset, Unit unit) const {
    const std::size_t size = store_.Size();
    const Range at = PieceAt(offset, unit);
    if (at.end >= size) {
        return {size, size};
    }
    return PieceAt(at.end, unit);
}

ReceiveTextModel::Range ReceiveTextModel::LineAt(std::size_t offset) const {
    const std::size_t line = store_.LineOf(offset);
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = store_.LineLength(line);
    const std::size_t end =
        line + 1 < store_.LineCount() ? store_.LineStart(line + 1) : store_.Size();
    if (length <= kMaxLinePiece) {
        return {start, end};
    }
    // The line break goes with the last piece.
    const std::size_t lastPiece = (length - 1) / kMaxLinePiece;
    const std::size_t piece =
        std::min((std::max(offset, start) - start) / kMaxLinePiece, lastPiece);
    const std::size_t begin = start + piece * kMaxLinePiece;
    return {begin, piece == lastPiece ? end : begin + kMaxLinePiece};
}

ReceiveTextModel::Range ReceiveTextModel::WordAt(std::size_t offset) const {
    const std::size_t line = store_.LineOf(offset);
    const std::size_t start = store_.LineStart(line);
    const std::size_t contentEnd = start + store_.LineLength(line);
    if (offset >= contentEnd) {
        return {contentEnd, contentEnd + 2};  // the line break
    }
    // Word pieces are aligned to multiples of 256 from the line's start: offset start+300 reads
    // only [start+256, start+512), so no word costs more than that.
    const std::size_t pieceStart = start + (offset - start) / kMaxWordPiece * kMaxWordPiece;
    std::string bytes;
    store_.CopyBytes(pieceStart, std::min(contentEnd, pieceStart + kMaxWordPiece) - pieceStart,
                     bytes);
    const auto word = [&bytes](std::size_t at) {
        return IsWordByte(static_cast<std::uint8_t>(bytes[at]));
    };
    const std::size_t at = offset - pieceStart;
    const bool kind = word(at);
    std::size_t begin = at;
    while (begin > 0 && word(begin - 1) == kind) {
        --begin;
    }
    std::size_t end = at + 1;
    while (end < bytes.size() && word(end) == kind) {
        ++end;
    }
    return {pieceStart + begin, pieceStart + end};
}

ReceiveTextModel::Range ReceiveTextModel::Appended(std::size_t previousCount) const {
    const std::size_t size = store_.Size();
    if (previousCount >= size) {
        return {size, size};
    }
    // Size 10000 after 2000 characters: begin is max(2000, 10000 - 4096) = 5904.
    std::size_t begin = std::max(previousCount, size - std::min(size, kMaxEventText));
    if (begin > previousCount) {
        const std::size_t line = store_.LineOf(begin);
        // Only a trimmed begin can fall on the LF of a CR LF pair; it then moves past it.
        if (begin == store_.LineStart(line) + store_.LineLength(line) + 1) {
            ++begin;  // between the CR and the LF
        }
    }
    return {begin, size};
}

}  // namespace korvel::core

/*
 * Converts between Windows-1250 bytes and UTF-16 text through one 256-entry decode table, built
 * from DecodeCp1250 on first use. Every decoding path reads that table, while encoding goes unit
 * by unit through EncodeCp1250 and turns surrogates into '?'. CopiedText reads the display store
 * in blocks of at most 1 MiB and decodes each run straight into the caller's buffer. It drops a CR
 * that stands before an LF, even when that LF lies in the next block. SendTail trims a pane's end
 * to the bytes the byte sender reads.
 */
#include "byte_text.h"

#include <algorithm>
#include <array>

#include "cp1250.h"

namespace korvel::core {

namespace {

// The store is read in pieces of this many bytes.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

// The code page as a table: a received text of many megabytes is turned into characters at
// copy time, one lookup per byte.
const std::array<char16_t, 256>& DecodeTable() {
    // A function-local static, filled once on the first call; later calls only index it.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> decoded{};
        for (std::size_t byte = 0; byte < decoded.size(); ++byte) {
            decoded[byte] = static_cast<char16_t>(DecodeCp1250(static_cast<std::uint8_t>(byte)));
        }
        return decoded;
    }();
    return table;
}

}  // namespace

char16_t Cp1250Char(std::uint8_t byte) {
    return DecodeTable()[byte];
}

std::string ToCp1250(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A well-formed high-low pair is one character beyond the code page, so both units give a
        // single '?': U+1F600, as D83D DE00, gives one byte.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;  // a character beyond the code page's reach
            bytes += '?';
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            bytes += '?';
        } else {
            bytes += static_cast<char>(EncodeCp1250(unit));
        }
    }
    return bytes;
}

std::u16string FromCp1250(std::string_view bytes) {
    // One unit per byte is exactly what the decode writes, so no resize follows.
    std::u16string text(bytes.size(), u'\0');
    FromCp1250(bytes, text.data());
    return text;
}

char16_t* FromCp1250(std::string_view bytes, char16_t* out) {
    const auto& table = DecodeTable();
    for (char byte : bytes) {
        *out++ = table[static_cast<std::uint8_t>(byte)];
    }
    return out;
}

bool ShowsAsBox(std::uint8_t byte) {
    const char16_t character = Cp1250Char(byte);
    // Decided on the decoded character, so bytes decoding to 0x80–0x9F count as boxes too; a tab
    // never does.
    return (character < 0x20 && byte != '\t') || (character >= 0x7F && character < 0xA0);
}

char16_t Glyph(std::uint8_t byte) {
    if (byte == '\t') {
        return u' ';
    }
    if (byte < 0x20) {
        // Control pictures follow the byte's number: CR, 0x0D, becomes U+240D.
        return static_cast<char16_t>(0x2400 + byte);
    }
    if (byte == 0x7F) {
        return u'\u2421';
    }
    const char16_t character = Cp1250Char(byte);
    // The code page's unassigned bytes decode to their own control code in 0x80–0x9F and are drawn
    // as U+FFFD.
    return character >= 0x80 && character < 0xA0 ? u'\uFFFD' : character;
}

char16_t* CopiedText(const DisplayStore& store, std::size_t begin, std::size_t end,
                     CopiedLineBreak lineBreak, char16_t* out) {
    // With begin at or past end, the loop does not run and nothing is written.
    end = std::min(end, store.Size());
    std::string block;
    for (std::size_t offset = begin; offset < end; offset += block.size()) {
        block.clear();
        store.CopyBytes(offset, std::min(end - offset, kCopyBlock), block);
        if (lineBreak == CopiedLineBreak::kCrLf) {
            char16_t* const runStart = out;
            out = FromCp1250(block, out);
            // The table maps byte 0 to U+0000, so NULs become their picture only after decoding.
            std::replace(runStart, out, u'\0', Glyph(0));
            continue;
        }
        // Runs up to each CR go whole; a CR before an LF is left out.
        std::string_view rest = block;
        while (!rest.empty()) {
            const std::size_t cr = rest.find('\r');
            char16_t* const runStart = out;
            out = FromCp1250(rest.substr(0, cr), out);
            std::replace(runStart, out, u'\0', Glyph(0));
            if (cr == std::string_view::npos) {
                break;
            }
            // Absolute store offset of the byte after this CR; when the CR ends the block, that
            // byte is read from the store directly.
            const std::size_t next =
                offset + static_cast<std::size_t>(rest.data() - block.data()) + cr + 1;
            // A CR as the last byte of the range (next == end) stays, since its LF lies outside
            // the copy.
            const bool beforeLf =
                next < end && (cr + 1 < rest.size() ? rest[cr + 1] : store.At(next)) == '\n';
            if (!beforeLf) {
                *out++ = u'\r';
            }
            rest.remove_prefix(cr + 1);
        }
    }
    return out;
}

std::u16string CopiedText(const DisplayStore& store, std::size_t begin, std::size_t end,
                          CopiedLineBreak lineBreak) {
    end = std::min(end, store.Size());
    // end - begin units is an upper bound; with kLf fewer are written, and the string is cut to
    // the returned end.
    std::u16string text(end > begin ? end - begin : 0, u'\0');
    text.resize(static_cast<std::size_t>(CopiedText(store, begin, end, lineBreak, text.data()) -
                                         text.data()));
    return text;
}

std::string SendTail(std::u16string_view end) {
    // Keeps only the last kSendTailUnits units, 12 with a tail of 5.
    if (end.size() > kSendTailUnits) {
        end.remove_prefix(end.size() - kSendTailUnits);
    }
    // A pair cut in half at the front is no character of the tail.
    if (!end.empty() && IsLowSurrogate(end.front())) {
        end.remove_prefix(1);
    }
    std::string bytes = ToCp1250(end);
    // A pair encodes to a single '?', so up to 12 bytes can remain; the last 5 are kept, and
    // "12\r\n" fits whole.
    if (bytes.size() > kSendTailLength) {
        bytes.erase(0, bytes.size() - kSendTailLength);
    }
    return bytes;
}

}  // namespace korvel::core

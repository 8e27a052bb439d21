/*
 * Converts between UTF-16 units and Windows-1250 bytes one unit or byte at a time through
 * core::EncodeCp1250 and DecodeCp1250. On top of that it derives the send pane's byte tail and
 * decides how the receive pane draws each byte.
 */
#include "wide_text.h"

#include "cp1250.h"

namespace korvel::ui {
namespace {

// Caps the tail's bytes, while kSendTailUnits caps its UTF-16 input. After a leading low surrogate
// is dropped, 11 units remain, and those always hold at least six characters, because a pair takes
// two units.
constexpr std::size_t kSendTailLength = 5;

// High surrogates run from D800 to DBFF and low surrogates from DC00 to DFFF.
bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::string ToCp1250(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A well-formed pair consumes both units and yields one '?', so the byte count stays one
        // per character.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;  // a character beyond the code page's reach
            bytes += '?';
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            bytes += '?';
        } else {
            bytes += static_cast<char>(core::EncodeCp1250(unit));
        }
    }
    return bytes;
}

std::u16string FromCp1250(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        text += static_cast<char16_t>(core::DecodeCp1250(static_cast<std::uint8_t>(byte)));
    }
    return text;
}

std::string SendTail(std::u16string_view end) {
    if (end.size() > kSendTailUnits) {
        end.remove_prefix(end.size() - kSendTailUnits);
    }
    // A pair cut in half at the front is no character of the tail.
    if (!end.empty() && IsLowSurrogate(end.front())) {
        end.remove_prefix(1);
    }
    std::string bytes = ToCp1250(end);
    // Example: the 12 units "abc\r\nDEFGHIJ" give 12 bytes; erasing the first 7 leaves "FGHIJ".
    if (bytes.size() > kSendTailLength) {
        bytes.erase(0, bytes.size() - kSendTailLength);
    }
    return bytes;
}

std::u16string ReceivedText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        text += byte == '\0'
                    ? u'\u2400'
                    : static_cast<char16_t>(core::DecodeCp1250(static_cast<std::uint8_t>(byte)));
    }
    return text;
}

bool ShowsAsBox(std::uint8_t byte) {
    const char32_t character = core::DecodeCp1250(byte);
    // Example: byte 0x0D decodes below 0x20 and is drawn as a box, byte 0x09 is excluded, and
    // anything that decodes to 0x7F through 0x9F is also boxed.
    return (character < 0x20 && byte != '\t') || (character >= 0x7F && character < 0xA0);
}

char16_t Glyph(std::uint8_t byte) {
    return byte == '\t' ? u' ' : static_cast<char16_t>(core::DecodeCp1250(byte));
}

}  // namespace korvel::ui

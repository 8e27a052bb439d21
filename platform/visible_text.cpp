/*
 * Escapes text from outside the program. Printable ASCII and valid UTF-8 characters stay as they
 * are. C0 controls, DEL, C1 controls and every byte that does not start a valid character become
 * "\xNN" with lowercase hex digits. A bad byte is skipped alone, so the bytes after it are judged
 * afresh. VisibleLines escapes each line separately and keeps the line breaks between them.
 */
#include "visible_text.h"

#include <cstddef>

namespace korvel::platform {

namespace {

// Writes two hex digits, the high nibble first: 0x1B gives "\x1b".
void AppendEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// The length of the valid UTF-8 character at the start of `text`, or 0 when it is not one.
std::size_t CharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    unsigned int lowest = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    // The lead byte keeps 7 minus length payload bits. For length 3, 0x7F >> 3 is 0x0F, so E2
    // contributes 2.
    unsigned int code = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Refuses overlong forms (E0 80 80 decodes to 0, which is below 0x800), surrogates, and values
    // above U+10FFFF.
    return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto first = static_cast<unsigned char>(text[i]);
        if (first < 0x80) {
            if (first < 0x20 || first == 0x7F) {
                AppendEscape(out, first);
            } else {
                out += static_cast<char>(first);
            }
            ++i;
            continue;
        }
        const std::size_t length = CharacterLength(text.substr(i));
        // U+0080 to U+009F, the C1 controls, are two bytes C2 80 to C2 9F; each byte is escaped.
        const bool c1 =
            length == 2 && first == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // An invalid sequence escapes only its first byte. A valid character that follows it is
        // then still kept as it is.
        if (length == 0 || c1) {
            AppendEscape(out, first);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string VisibleLines(std::string_view text) {
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // When no '\n' remains, end is npos, and end - start still takes the rest because substr
        // clamps the count.
        out += VisibleText(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}

}  // namespace korvel::platform

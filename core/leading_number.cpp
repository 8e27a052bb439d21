#include "leading_number.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "c_locale_number.h"

namespace korvel::core {
namespace {

// Walks the text as if every blank, tab, line feed and carriage return had been removed first,
// without copying it: only the characters of the number itself are ever looked at.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { Skip(); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Next() {
        ++pos_;
        Skip();
    }

private:
    static bool Ignored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void Skip() {
        while (pos_ < text_.size() && Ignored(text_[pos_])) {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// "&H" and "&O" values are read as a 32-bit pattern taken as a signed 32-bit number, so "&HFFFF"
// is 65535 and "&HFFFFFFFF" is -1. Reading stops at the first digit that would carry the pattern
// past 32 bits: "&HFFFFFFFFFF" reads its first eight digits, -1.
double ReadPatternDigits(Cursor& cursor, int base) {
    std::uint32_t pattern = 0;
    for (int digit = DigitValue(cursor.Peek(), base); !cursor.AtEnd() && digit >= 0;
         digit = DigitValue(cursor.Peek(), base)) {
        const auto d = static_cast<std::uint32_t>(digit);
        if (pattern > (UINT32_MAX - d) / static_cast<std::uint32_t>(base)) {
            break;
        }
        pattern = pattern * static_cast<std::uint32_t>(base) + d;
        cursor.Next();
    }
    return static_cast<double>(static_cast<std::int32_t>(pattern));
}

std::size_t AppendDigits(Cursor& cursor, std::string& out) {
    std::size_t count = 0;
    while (!cursor.AtEnd() && IsDecimalDigit(cursor.Peek())) {
        out += cursor.Peek();
        cursor.Next();
        ++count;
    }
    return count;
}

double ReadDecimal(Cursor& cursor) {
    std::string number;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
        number += cursor.Peek();
        cursor.Next();
    }
    std::size_t digits = AppendDigits(cursor, number);
    if (cursor.Peek() == '.') {
        number += '.';
        cursor.Next();
        digits += AppendDigits(cursor, number);
    }
    if (digits == 0) {
        return 0.0;
    }
    const char marker = cursor.Peek();
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        // The exponent belongs to the number only when a digit follows the letter and its sign;
        // the cursor is a copy until that is known.
        Cursor probe = cursor;
        probe.Next();
        std::string exponent = "E";
        if (probe.Peek() == '+' || probe.Peek() == '-') {
            exponent += probe.Peek();
            probe.Next();
        }
        if (AppendDigits(probe, exponent) > 0) {
            number += exponent;
            cursor = probe;
        }
    }
    // Overflow gives +/-infinity, underflow 0.
    return ToDoubleInCLocale(number);
}

}  // namespace

double LeadingNumber(std::string_view text) {
    Cursor cursor(text);
    if (cursor.Peek() == '&') {
        Cursor probe = cursor;
        probe.Next();
        const char kind = probe.Peek();
        if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o') {
            probe.Next();
            return ReadPatternDigits(probe, (kind == 'H' || kind == 'h') ? 16 : 8);
        }
        return 0.0;
    }
    return ReadDecimal(cursor);
}

}  // namespace korvel::core

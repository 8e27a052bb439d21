/*
 * Parses a port setting step by step. It trims blanks and tabs, strips an optional "\\.\" prefix
 * (which must be followed by COM), strips an optional COM in either case, and then accepts one to
 * three digits within the range. ComPath builds the device-namespace path back from a number.
 */
#include "com_name.h"

#include <algorithm>
#include <cctype>

namespace korvel::serial {

namespace {

constexpr int kLastComNumber = 256;  // the highest number Windows gives a port

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<int> ComNumber(std::string_view setting) {
    std::string_view text = Trimmed(setting);
    // In the source, the literal is the four characters backslash, backslash, dot, backslash.
    if (text.substr(0, 4) == "\\\\.\\") {
        text.remove_prefix(4);
        if (!StartsWithNoCase(text, "COM")) {
            return std::nullopt;  // another device of the namespace
        }
    }
    // "COM" alone is left empty here and refused below. "12" without the prefix is accepted.
    if (StartsWithNoCase(text, "COM")) {
        text.remove_prefix(3);
    }
    // Digits only, no sign and no leading zero: "COM012" is no name the system gives.
    if (text.empty() || text.size() > 3 || text.front() == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // At most three digits with no leading zero, so stoi cannot throw and the value lies between 1
    // and 999. "COM300" gets this far and is refused by the range check.
    const int number = std::stoi(std::string(text));
    return number <= kLastComNumber ? std::optional<int>(number) : std::nullopt;
}

std::string ComPath(int number) {
    return "\\\\.\\COM" + std::to_string(number);
}

}  // namespace korvel::serial

// Fuzzes the number reader: any text reads without a crash, blanks anywhere never change the
// value, and a hexadecimal or octal value always fits a signed 32-bit integer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "leading_number.h"

using korvel::core::LeadingNumber;

namespace {

bool SameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = LeadingNumber(text);
    if (std::isnan(value)) {
        std::abort();
    }
    const std::string squeezed = WithoutBlanks(text);
    if (!SameValue(value, LeadingNumber(squeezed))) {
        std::abort();
    }
    if (squeezed.size() >= 2 && squeezed[0] == '&') {
        const char kind = squeezed[1];
        if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o') {
            if (value < -2147483648.0 || value > 2147483647.0 || value != std::floor(value)) {
                std::abort();
            }
        }
    }
    return 0;
}

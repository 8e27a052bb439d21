#include "leading_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace korvel::core {
namespace {

struct Case {
    std::string text;
    double value;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    // The setting lists of the window.
    {"1 COM1", 1},
    {"2 COM2", 2},
    {"3 COM3", 3},
    {"4 COM4", 4},
    {"300", 300},
    {"600", 600},
    {"1200", 1200},
    {"2400", 2400},
    {"4800", 4800},
    {"9600", 9600},
    {"19200", 19200},
    {"38400", 38400},
    {"115200", 115200},
    {"0 no parity", 0},
    {"0 no", 0},
    {"1 odd", 1},
    {"2 even", 2},
    {"3 mark", 3},
    {"4 space", 4},
    {"5 bits", 5},
    {"6 bits", 6},
    {"7 bits", 7},
    {"8 bits ", 8},
    {"0 stop1", 0},
    {"1 stop1.5", 1},
    {"2 stop2", 2},
    {"1 buffer", 1},
    {"100 bufer", 100},
    {"10000 buf", 10000},
    // No number.
    {"", 0},
    {"   ", 0},
    {"\t\r\n", 0},
    {"abc", 0},
    {"-", 0},
    {".", 0},
    {"-.", 0},
    {"E5", 0},
    {"--3", 0},
    // Blanks, tabs, line feeds and carriage returns are ignored anywhere.
    {"24 abc", 24},
    {"2 4 7", 247},
    {"\t3", 3},
    {"\n12\r", 12},
    {"\r\n5\r\n", 5},
    {"- 1", -1},
    {"1 E 2", 100},
    // Sign, fraction, exponent.
    {"-1", -1},
    {"+3", 3},
    {"2.7", 2.7},
    {".5", 0.5},
    {"5.", 5},
    {"-.5", -0.5},
    {"1.2.3", 1.2},
    {"1E2", 100},
    {"1e+2", 100},
    {"1E-2", 0.01},
    {"1D2", 100},
    {"1d-1", 0.1},
    {"1E", 1},
    {"1E+", 1},
    {"3e-x", 3},
    {"2 even", 2},
    {"1,5", 1},
    {std::string("1\0"
                 "2",
                 3),
     1},
    // Hexadecimal and octal: a 32-bit pattern read as signed 32-bit.
    {"&H1F", 31},
    {"&hff", 255},
    {"& H 1 F", 31},
    {"&HFFFF", 65535},
    {"&H7FFFFFFF", 2147483647},
    {"&H80000000", -2147483648.0},
    {"&HFFFFFFFF", -1},
    {"&HFFFFFFFFFF", -1},
    {"&H1FFFFFFFF", 0x1FFFFFFF},
    {"&H00000000012", 0x12},
    {"&HG", 0},
    {"&H", 0},
    {"&O17", 15},
    {"&o777", 511},
    {"&O37777777777", -1},
    {"&O77777777777", 07777777777},
    {"&O8", 0},
    {"&X1", 0},
    {"&", 0},
    {"-&H10", 0},
    // Beyond the range of a double.
    {"1e999", kInf},
    {"-1e999", -kInf},
    {"1D400", kInf},
    {std::string(400, '9'), kInf},
    {"1e-999", 0},
    {"1E99999999999999999999", kInf},
};

TEST(LeadingNumberTest, ReadsTheNumberAtTheStart) {
    for (const Case& c : kCases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

// The window's toolkit puts the process into the user's locale; a comma locale must not change
// how a period is read.
TEST(LeadingNumberTest, PeriodIsTheSeparatorInAnyLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Names as glibc and as the Windows C library know them.
    const char* commaLocales[] = {"cs_CZ.UTF-8", "cs_CZ.utf8",         "de_DE.UTF-8",
                                  "de_DE.utf8",  "Czech_Czechia.1250", "Czech_Czech Republic.1250",
                                  "cs-CZ"};
    const char* used = nullptr;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::string(std::localeconv()->decimal_point) == ",") {
            used = name;
            break;
        }
    }
    if (used == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const double twoAndAHalf = LeadingNumber("2.5");
    const double oneComma = LeadingNumber("1,5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(twoAndAHalf, 2.5) << used;
    EXPECT_EQ(oneComma, 1) << used;
}

}  // namespace
}  // namespace korvel::core

/*
 * Checks the device's command-line parser by passing argument lists to ParseDeviceOptions and
 * comparing either the fields it read or its refusal message. Accepted lists must give an empty
 * error and the expected line from Describe, which names only the fields that differ from the
 * defaults. Refused lists must give exactly the expected message. A third test walks every "--"
 * option in the help text from DeviceUsage, checks that the parser knows it, and checks that the
 * manual page at DEVICE_MAN_PAGE mentions it.
 */
#include "device_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::device {
namespace {

ParsedOptions Parse(const std::vector<std::string_view>& args) {
    return ParseDeviceOptions(args);
}

// The fields that differ from the defaults, as one line, so a failed comparison shows what was
// read.
std::string Describe(const DeviceOptions& o) {
    std::ostringstream text;
    // Echo value is the default mode and prints nothing; any mode other than kSensor prints as
    // send-file.
    if (o.mode != Mode::kEchoValue) {
        text << (o.mode == Mode::kSensor ? " sensor" : " send-file");
    }
    if (!o.file.empty()) {
        text << " file=" << o.file;
    }
    if (o.repeat) {
        text << " repeat";
    }
    // Rate and bytes are printed whenever they are present, whatever their value, so an explicit
    // value shows up even when it is small.
    if (o.rate) {
        text << " rate=" << *o.rate;
    }
    if (o.bytes) {
        text << " bytes=" << *o.bytes;
    }
    if (!o.link.empty()) {
        text << " link=" << o.link;
    }
    if (o.help) {
        text << " help";
    }
    // Each field starts with a blank, so every expected line but the empty one starts with a
    // space, and no arguments give "".
    return text.str();
}

struct Accepted {
    std::vector<std::string_view> args;
    std::string expected;
};

TEST(DeviceOptions, ReadsEachOptionInBothFormsIntoItsField) {
    // The largest bytes value, 18446744073709551615, is 2^64-1 and is accepted; the refused cases
    // show that one more is rejected.
    const Accepted cases[] = {
        {{}, ""},
        {{"--sensor", "--rate", "4000", "--bytes=2000"}, " sensor rate=4000 bytes=2000"},
        {{"--send-file", "data.bin", "--repeat", "--link=/tmp/com1"},
         " send-file file=data.bin repeat link=/tmp/com1"},
        // Only the first "=" separates the value.
        {{"--send-file=a=b.bin"}, " send-file file=a=b.bin"},
        {{"--link", "--odd name"}, " link=--odd name"},
        {{"--sensor", "--bytes", "18446744073709551615"}, " sensor bytes=18446744073709551615"},
        {{"-h"}, " help"},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        // The expected line is streamed with the error so that a failure shows which case it came
        // from.
        EXPECT_EQ(parsed.error, "") << c.expected;
        EXPECT_EQ(Describe(parsed.options), c.expected);
    }
}

struct Refused {
    std::vector<std::string_view> args;
    std::string error;
};

TEST(DeviceOptions, RefusesMistakesWithTheirReason) {
    // Each message shows which check wins: "--sensor --rate" reports the missing value before any
    // pairing rule, while "--rate 100" with no mode reports the pairing rule.
    const Refused cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--bogus=1"}, "unknown argument \"--bogus=1\""},
        {{"-x"}, "unknown argument \"-x\""},
        {{"sensor"}, "unknown argument \"sensor\""},
        {{"--sensor=yes"}, "--sensor takes no value"},
        {{"--link"}, "--link needs a value"},
        {{"--sensor", "--rate"}, "--rate needs a value"},
        {{"--sensor", "--rate", "-5"}, "--rate needs a whole number, not \"-5\""},
        {{"--sensor", "--bytes", "12x"}, "--bytes needs a whole number, not \"12x\""},
        {{"--sensor", "--bytes="}, "--bytes needs a whole number, not \"\""},
        {{"--sensor", "--bytes", "18446744073709551616"},
         "--bytes needs a whole number, not \"18446744073709551616\""},
        {{"--send-file="}, "--send-file needs a file name"},
        {{"--rate", "100"}, "--rate and --bytes go with --send-file or --sensor"},
        {{"--bytes=100"}, "--rate and --bytes go with --send-file or --sensor"},
        {{"--sensor", "--repeat"}, "--repeat goes with --send-file"},
        {{"--sensor", "--rate=0"}, "--rate must be at least 1"},
        {{"--sensor", "--send-file", "data.bin"}, "choose one of --send-file and --sensor"},
        {{"--sensor", "--sensor"}, "--sensor is given twice"},
        {{"--link", "a", "--link=b"}, "--link is given twice"},
        {{"-h", "--help"}, "--help is given twice"},
    };
    for (const auto& c : cases) {
        // Only the message is compared, because a refused list's options are not expected to hold
        // anything.
        EXPECT_EQ(Parse(c.args).error, c.error);
    }
}

// Every option the help text names is one the device reads, and its manual page describes it.
TEST(DeviceOptions, HelpAndManualPageNameTheOptionsTheDeviceReads) {
    std::ifstream file(DEVICE_MAN_PAGE);
    ASSERT_TRUE(file) << DEVICE_MAN_PAGE;
    std::stringstream page;
    page << file.rdbuf();
    const std::string usage = DeviceUsage();
    int named = 0;
    // Each option runs from "--" to the first character that is neither a lowercase letter nor a
    // hyphen, so "--send-file FILE" yields "--send-file". Setting at to end resumes the search
    // after the option; when the option ends the text, end is npos and the loop stops.
    for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
        const std::size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string option = usage.substr(at, end - at);
        at = end;
        ++named;
        // rfind with position 0 tests for a prefix. The option may still fail for another reason,
        // such as needing a value; only "unknown argument" counts as not read.
        EXPECT_NE(Parse({option}).error.rfind("unknown argument", 0), 0u) << option;
        std::string inPage;  // as roff writes it: every hyphen escaped
        for (char c : option) {
            // For example, "--rate" becomes "\-\-rate" before it is searched for in the page.
            inPage += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_NE(page.str().find(inPage), std::string::npos) << option << " in the manual page";
    }
    // This guards against a usage text with no options, which would pass the loop without checking
    // anything.
    EXPECT_GE(named, 7) << "the help text lists the options";
}

}  // namespace
}  // namespace korvel::device

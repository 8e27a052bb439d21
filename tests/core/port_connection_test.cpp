/*
 * Tests how PortConnection turns six setting texts into one OPENCOM call on a RecordingLibrary,
 * and how the reported status and ComPort follow from that. Most open cases sit in one table, and
 * each runs against a fresh library and connection. Separate tests show that ComPort is set before
 * the open is tried and reset when it fails, that a reopen issues no close first, and that
 * ClosePort issues DTR, RTS and CLOSECOM in that order for the port ComPort holds.
 */
#include "port_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_library.h"

namespace korvel::core {
namespace {

using test::LibraryCall;
using test::RecordingLibrary;

// Only a leading number is read from each text, as the table shows: "1 COM1" gives port 1 and "8
// bits " gives 8.
const SettingTexts kStartTexts = {"1 COM1",  "1200",    "0 no parity",
                                  "8 bits ", "0 stop1", "1 buffer"};

// Copies the start texts and replaces only the port text, so a case varies one setting at a time.
SettingTexts WithPort(std::string_view port) {
    SettingTexts texts = kStartTexts;
    texts[0] = port;
    return texts;
}

// The index follows the OPENCOM argument order: 0 port, 1 baud, 2 parity, 3 data bits, 4 stop
// bits, 5 buffer.
SettingTexts WithSetting(std::size_t index, std::string_view text) {
    SettingTexts texts = kStartTexts;
    texts[index] = text;
    return texts;
}

LibraryCall Open(std::int32_t port, std::int32_t baud, std::int32_t parity, std::int32_t bits,
                 std::int32_t stop, std::int32_t buffer) {
    // The sixth argument is 100 in every expected call and never comes from the texts.
    return {"OPENCOM", {port, baud, parity, bits, stop, 100, buffer}};
}

struct OpenCase {
    std::string name;
    SettingTexts texts;
    // The value RecordingLibrary returns from OPENCOM; the table shows 1, 4 and -1 count as
    // success and only 0 as failure.
    std::int16_t openResult;
    std::vector<LibraryCall> calls;
    std::string_view status;
    // The ComPort expected after OpenPort; it is 0 whenever the open fails or no call is made.
    std::int16_t comPort;
};

// The two literals are split so that the NUL is not read together with "1" as the octal escape
// "\01".
const std::string kNul(
    "\0"
    "1",
    2);
// Far more digits than any 32-bit or 16-bit setting can hold.
const std::string k400Digits(400, '9');

// Port values are ANDed with 7: 12 gives 4, -1 and 2147483647 give 7, and -2147483648 gives 0,
// which makes no call. -0.5 floors to -1 before the AND.
const OpenCase kOpenCases[] = {
    {"start texts", kStartTexts, 1, {Open(1, 1200, 0, 8, 0, 1)}, kStatusOpen, 1},
    {"COM4 row",
     {"4 COM4", "115200", "2 even", "7 bits", "1 stop1.5", "10000 buf"},
     4,
     {Open(4, 115200, 2, 7, 1, 10000)},
     kStatusOpen,
     4},
    {"result -1 is success", kStartTexts, -1, {Open(1, 1200, 0, 8, 0, 1)}, kStatusOpen, 1},
    {"result 0 fails", kStartTexts, 0, {Open(1, 1200, 0, 8, 0, 1)}, kStatusFailed, 0},
    // The port number: floor, then AND 7; port 0 makes no call.
    {"port 0", WithPort("0"), 1, {}, kStatusFailed, 0},
    {"port 8", WithPort("8"), 1, {}, kStatusFailed, 0},
    {"port text without a number", WithPort("COM1"), 1, {}, kStatusFailed, 0},
    {"port 9 opens 1", WithPort("9"), 1, {Open(1, 1200, 0, 8, 0, 1)}, kStatusOpen, 1},
    {"port 12 opens 4", WithPort("12"), 1, {Open(4, 1200, 0, 8, 0, 1)}, kStatusOpen, 4},
    {"port -1 opens 7", WithPort("-1"), 1, {Open(7, 1200, 0, 8, 0, 1)}, kStatusOpen, 7},
    {"port -0.5 floors to -1", WithPort("-0.5"), 1, {Open(7, 1200, 0, 8, 0, 1)}, kStatusOpen, 7},
    {"port 2.7 floors to 2", WithPort("2.7"), 1, {Open(2, 1200, 0, 8, 0, 1)}, kStatusOpen, 2},
    {"port &HFFFFFFFFFF is -1",
     WithPort("&HFFFFFFFFFF"),
     1,
     {Open(7, 1200, 0, 8, 0, 1)},
     kStatusOpen,
     7},
    {"port &O77777777777",
     WithPort("&O77777777777"),
     1,
     {Open(7, 1200, 0, 8, 0, 1)},
     kStatusOpen,
     7},
    {"port at the 32-bit top",
     WithPort("2147483647"),
     1,
     {Open(7, 1200, 0, 8, 0, 1)},
     kStatusOpen,
     7},
    {"port at the 32-bit bottom is 0", WithPort("-2147483648"), 1, {}, kStatusFailed, 0},
    {"port NUL byte", WithPort(kNul), 1, {}, kStatusFailed, 0},
    {"port Windows-1250 letters", WithPort("\xB9\xE8"), 1, {}, kStatusFailed, 0},
    // Settings that do not fit the width they are passed in fail without a call.
    {"port beyond 32 bits", WithPort("2147483648"), 1, {}, kStatusFailed, 0},
    {"port 1e999", WithPort("1e999"), 1, {}, kStatusFailed, 0},
    {"port -1e999", WithPort("-1e999"), 1, {}, kStatusFailed, 0},
    {"port 400 digits", WithPort(k400Digits), 1, {}, kStatusFailed, 0},
    {"baud at the 32-bit top",
     WithSetting(1, "2147483647"),
     1,
     {Open(1, 2147483647, 0, 8, 0, 1)},
     kStatusOpen,
     1},
    {"baud beyond 32 bits", WithSetting(1, "2147483648"), 1, {}, kStatusFailed, 0},
    {"baud 4294967296", WithSetting(1, "4294967296"), 1, {}, kStatusFailed, 0},
    {"baud 1e999", WithSetting(1, "1e999"), 1, {}, kStatusFailed, 0},
    {"parity at the 16-bit edges",
     WithSetting(2, "-32768"),
     1,
     {Open(1, 1200, -32768, 8, 0, 1)},
     kStatusOpen,
     1},
    {"parity 32768", WithSetting(2, "32768"), 1, {}, kStatusFailed, 0},
    {"data bits -32769", WithSetting(3, "-32769"), 1, {}, kStatusFailed, 0},
    {"stop bits -1e999", WithSetting(4, "-1e999"), 1, {}, kStatusFailed, 0},
    {"buffer 32767", WithSetting(5, "32767"), 1, {Open(1, 1200, 0, 8, 0, 32767)}, kStatusOpen, 1},
    {"buffer 100000", WithSetting(5, "100000"), 1, {}, kStatusFailed, 0},
    {"buffer 400 digits", WithSetting(5, k400Digits), 1, {}, kStatusFailed, 0},
    {"empty settings", {"1", "", "", "", "", ""}, 1, {Open(1, 0, 0, 0, 0, 0)}, kStatusOpen, 1},
};

// SCOPED_TRACE tags each failure with its case name, because every case runs inside this one test.
TEST(PortConnectionTest, OpenPortReadsTheSettingsAndCallsOpencom) {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        RecordingLibrary library;
        library.openResult = c.openResult;
        PortConnection connection(library);
        EXPECT_EQ(connection.OpenPort(c.texts), c.status);
        EXPECT_EQ(library.calls, c.calls);
        EXPECT_EQ(connection.ComPort(), c.comPort);
    }
}

// The first open, of port 2, succeeds; the failing open of port 3 is the one under test.
TEST(PortConnectionTest, ComPortChangesBeforeTheOpenIsTried) {
    RecordingLibrary library;
    PortConnection connection(library);
    connection.OpenPort(WithPort("2"));
    std::int16_t seenDuringOpen = -1;
    // The hook runs inside the OPENCOM call, so it captures ComPort while the open is still in
    // progress.
    library.onOpen = [&] { seenDuringOpen = connection.ComPort(); };
    library.openResult = 0;
    EXPECT_EQ(connection.OpenPort(WithPort("3")), kStatusFailed);
    EXPECT_EQ(seenDuringOpen, 3);
    EXPECT_EQ(connection.ComPort(), 0);
}

// Two opens in a row produce exactly two OPENCOM calls, with no close between them.
TEST(PortConnectionTest, OpenPortClosesNothingFirst) {
    RecordingLibrary library;
    PortConnection connection(library);
    connection.OpenPort(WithPort("2"));
    connection.OpenPort(WithPort("3"));
    EXPECT_EQ(library.calls,
              (std::vector<LibraryCall>{Open(2, 1200, 0, 8, 0, 1), Open(3, 1200, 0, 8, 0, 1)}));
    EXPECT_EQ(connection.ComPort(), 3);
}

TEST(PortConnectionTest, ClosePortSwitchesLinesOffAndClosesWhateverComPortHolds) {
    RecordingLibrary library;
    PortConnection connection(library);
    // On a fresh connection ComPort is 0, so the lines are switched off on port 0 and port 0 is
    // closed.
    connection.ClosePort();
    EXPECT_EQ(library.calls,
              (std::vector<LibraryCall>{{"DTR", {0, 0}}, {"RTS", {0, 0}}, {"CLOSECOM", {0}}}));

    connection.OpenPort(WithPort("5"));
    // Clearing the calls drops the OPENCOM call, so only the close sequence is compared.
    library.calls.clear();
    connection.ClosePort();
    EXPECT_EQ(library.calls,
              (std::vector<LibraryCall>{{"DTR", {5, 0}}, {"RTS", {5, 0}}, {"CLOSECOM", {5}}}));
    // ClosePort leaves ComPort unchanged at 5.
    EXPECT_EQ(connection.ComPort(), 5);
}

}  // namespace
}  // namespace korvel::core

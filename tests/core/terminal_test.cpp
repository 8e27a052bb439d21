// What the terminal tells the window after an open and after a tick, and its close sequence.
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "recording_library.h"

namespace korvel::core {
namespace {

using Call = test::LibraryCall;
using namespace std::chrono_literals;

// The first text is the port number; the port-0 case below differs from these texts only there.
const SettingTexts kStartTexts = {"1", "1200", "0", "8", "0", "1"};

// Each test gets a fresh recording library and fixed clock, and the terminal is declared after
// them because it is built from both.
class TerminalTest : public testing::Test {
protected:
    test::RecordingLibrary library;
    test::FixedClock clock;
    Terminal terminal{library, clock, "DATA.TXT"};
};

TEST_F(TerminalTest, EachTickSaysWhenThePaneRepaintsAndWhetherTheNextSliceFollows) {
    // More than one clock check's worth of bytes, so a spent budget stops the drain.
    const std::string flood(10000, 'x');
    struct Case {
        const char* name;
        std::string waiting;
        std::chrono::nanoseconds budget;
        TickAction action;
    };
    const std::vector<Case> cases = {
        {"nothing waiting", "", 1h, {PaneRepaint::kNone, false}},
        {"bytes without a line end", "AB", 1h, {PaneRepaint::kLater, false}},
        {"a lone LF shows nothing new", "\n", 1h, {PaneRepaint::kLater, false}},
        {"a CR", "A\r", 1h, {PaneRepaint::kNow, false}},
        {"the budget spent, bytes still waiting", flood, 0ns, {PaneRepaint::kLater, true}},
        {"the budget spent on a line", flood + "\r", 0ns, {PaneRepaint::kLater, true}},
    };
    // The port must be open first, since with no port open a tick reads nothing and every case
    // would give kNone.
    ASSERT_EQ(terminal.OpenPort(kStartTexts).text, kStatusOpen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.Receive(c.waiting);
        EXPECT_EQ(terminal.Tick(c.budget), c.action);
        library.received.clear();
    }
}

// With a zero budget, each tick takes one slice. The expected 4 slices for 12293 bytes are three
// of 4096 bytes and a last one of 5, after which nextSliceSoon turns false.
TEST_F(TerminalTest, SlicesAfterASpentBudgetTakeTheRestAndThenStop) {
    const std::string flood(3 * 4096 + 5, 'x');
    library.stream = flood;
    terminal.OpenPort(kStartTexts);
    // The tick in the loop's first condition is itself a slice, so the count starts at 1.
    int slices = 1;
    while (terminal.Tick(0ns).nextSliceSoon) {
        ++slices;
    }
    EXPECT_EQ(slices, 4);
    EXPECT_EQ(terminal.Display().Size(), flood.size());
    // With everything drained, a further tick finds nothing and asks for no repaint.
    EXPECT_EQ(terminal.Tick(0ns), (TickAction{PaneRepaint::kNone, false}));
}

TEST_F(TerminalTest, WithNoPortOpenATickAsksTheLibraryNothing) {
    library.Receive("A\r");
    EXPECT_EQ(terminal.Tick(), (TickAction{PaneRepaint::kNone, false}));
    EXPECT_EQ(library.readByteCalls, 0u);
}

TEST_F(TerminalTest, ShutdownRunsTheCloseSequenceOnceAndEndsTheTicks) {
    terminal.OpenPort(kStartTexts);
    // Clearing the open's calls leaves only those that the two shutdowns make.
    library.calls.clear();
    terminal.Shutdown();
    terminal.Shutdown();
    // Only one close sequence is recorded although Shutdown ran twice: DTR and RTS set to 0 on
    // port 1, then the port closed.
    EXPECT_EQ(library.calls,
              (std::vector<Call>{{"DTR", {1, 0}}, {"RTS", {1, 0}}, {"CLOSECOM", {1}}}));
    // The port stays in ComPort, but no tick reads from the closed port any more.
    library.Receive("A\r");
    EXPECT_EQ(terminal.Tick(), (TickAction{PaneRepaint::kNone, false}));
    EXPECT_EQ(library.readByteCalls, 0u);
}

TEST_F(TerminalTest, AFailedOpenCarriesItsReasonAndAGoodOneNone) {
    // OPENCOM now fails, and the recorded failure gives the reason and the program that holds the
    // port, which the status text names.
    library.openResult = 0;
    library.openFailure = {OpenFailureReason::kHeld, "screen"};
    const Terminal::OpenStatus failed = terminal.OpenPort(kStartTexts);
    EXPECT_EQ(failed.text, kStatusFailed);
    EXPECT_EQ(failed.reason, "Port používá jiný program (screen)");

    // Port 0 never reaches the library: no reason to give.
    const Terminal::OpenStatus none = terminal.OpenPort({"0", "1200", "0", "8", "0", "1"});
    EXPECT_EQ(none.text, kStatusFailed);
    EXPECT_EQ(none.reason, "");

    // A successful open clears the reason left by the earlier failure.
    library.openResult = 1;
    const Terminal::OpenStatus opened = terminal.OpenPort(kStartTexts);
    EXPECT_EQ(opened.text, kStatusOpen);
    EXPECT_EQ(opened.reason, "");
}

}  // namespace
}  // namespace korvel::core

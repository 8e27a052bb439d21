// The Czech reason of a failed open, for the status label's tooltip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_clock.h"
#include "open_failure_text.h"
#include "recording_library.h"
#include "terminal.h"

namespace korvel::core {
namespace {

TEST(OpenFailureText, EachReasonInCzech) {
    using R = OpenFailureReason;
    struct Case {
        OpenFailure failure;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{R::kUnknown, ""}, ""},
        {{R::kUnknown, "whatever"}, ""},
        {{R::kNoDevice, "No such file or directory"}, "Zařízení neexistuje"},
        {{R::kPermission, "dialout"}, "Přístup odepřen: uživatel není ve skupině dialout"},
        {{R::kPermission, ""}, "Přístup odepřen"},
        {{R::kHeld, "minicom"}, "Port používá jiný program (minicom)"},
        {{R::kHeld, ""}, "Port používá jiný program"},
        {{R::kNotSerial, "Inappropriate ioctl for device"}, "Není to sériové zařízení"},
        {{R::kSettings, "Invalid argument"}, "Zařízení nepřijalo toto nastavení linky"},
        {{R::kOther, "Input/output error"}, "Jiná chyba: Input/output error"},
        {{R::kOther, ""}, "Jiná chyba"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenFailureText(c.failure), c.text) << c.failure.detail;
    }
}

// A library that knows why each port failed, and notes which ports it was asked about.
class KnowingLibrary : public test::RecordingLibrary {
public:
    OpenFailure LastOpenFailure(std::int16_t port) override {
        asked.push_back(port);
        return {OpenFailureReason::kHeld, "screen"};
    }
    std::vector<std::int16_t> asked;
};

TEST(OpenFailureText, AsksTheLibraryOnlyForAPortItWasAskedToOpen) {
    KnowingLibrary library;
    const SettingTexts opened = {"3", "9600", "0", "8", "0", "1"};
    EXPECT_EQ(OpenFailureText(library, opened), "Port používá jiný program (screen)");
    // Port 0 and a setting out of range never reach the library: nothing to tell.
    const SettingTexts none = {"0", "9600", "0", "8", "0", "1"};
    const SettingTexts outOfRange = {"3", "9600", "0", "8", "0", "99999"};
    EXPECT_EQ(OpenFailureText(library, none), "");
    EXPECT_EQ(OpenFailureText(library, outOfRange), "");
    EXPECT_EQ(library.asked, std::vector<std::int16_t>{3});
}

// A missing device is followed by the ports there are, in the library's words; other reasons,
// which name the device's own trouble, are not.
TEST(OpenFailureText, AMissingDeviceListsThePortsThereAre) {
    test::RecordingLibrary library;
    library.portOverview = "COM1 → (nic)\nDalší porty: COM12 – USB-SERIAL CH340";
    const SettingTexts texts = {"1", "9600", "0", "8", "0", "1"};
    library.openFailure = {OpenFailureReason::kNoDevice, "No such file or directory"};
    EXPECT_EQ(OpenFailureText(library, texts),
              "Zařízení neexistuje\nCOM1 → (nic)\nDalší porty: COM12 – USB-SERIAL CH340");
    library.openFailure = {OpenFailureReason::kHeld, "screen"};
    EXPECT_EQ(OpenFailureText(library, texts), "Port používá jiný program (screen)");
    library.openFailure = {OpenFailureReason::kNoDevice, ""};
    library.portOverview.clear();  // a library that cannot list them
    EXPECT_EQ(OpenFailureText(library, texts), "Zařízení neexistuje");
}

// A library that has only the six routines knows no reason: the label shows "COM CHYBA" alone.
TEST(OpenFailureText, ALibraryWithoutReasonsGivesNone) {
    test::RecordingLibrary library;
    library.openResult = 0;
    test::FixedClock clock;
    Terminal terminal(library, clock, "DATA.TXT");
    const SettingTexts texts = {"1", "1200", "0", "8", "0", "1"};
    const Terminal::OpenStatus status = terminal.OpenPort(texts);
    EXPECT_EQ(status.text, kStatusFailed);
    EXPECT_EQ(status.reason, "");
}

}  // namespace
}  // namespace korvel::core

// The port overview's words for what the system has and what each port number opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_overview.h"

namespace korvel::serial {
namespace {

// The seven numbers the overview always shows, each a COMn name with the second field false, that
// is, not set by the user.
std::vector<PortChoice> Defaults() {
    std::vector<PortChoice> choices;
    for (int port = 1; port <= 7; ++port) {
        choices.push_back({"COM" + std::to_string(port), false, {}});
    }
    return choices;
}

TEST(PortOverview, EachNumberThenThePortsNoNumberOpens) {
    // Only COM3 falls within 1 to 7; COM12 and COM13 can be reached only through a number, and
    // COM13 has no description.
    const std::vector<PresentPort> usb = {
        {"COM3", "USB Serial Port (FTDI), PICAXE kabel", ""},
        {"COM12", "USB-SERIAL CH340", ""},
        {"COM13", "", ""},
    };
    auto chosen = Defaults();
    chosen[0] = {"COM3", true, {}};
    chosen[3] = {"COM20", true, {}};
    // An empty name with the user's value in the third field, so the line says that
    // RS232_COM5=ttyUSB0 names no port.
    chosen[4] = {{}, true, "ttyUSB0"};
    // The fourth field makes the overview show the path as present although no present port has
    // it.
    chosen[5] = {"/dev/pts/3", true, {}, true};  // there, though no serial port the system lists

    struct Case {
        const char* what;
        std::vector<PortChoice> choices;
        std::vector<PresentPort> present;
        std::string text;
    };
    // A number is offered when it opens no present port, in order: in the second case COM1 and
    // COM2, as COM3 opens COM3; in the third, COM2 and then COM4, which the user set to the absent
    // COM20.
    const std::vector<Case> cases = {
        {"no ports at all",
         Defaults(),
         {},
         "COM1 → (nic)\nCOM2 → (nic)\nCOM3 → (nic)\nCOM4 → (nic)\nCOM5 → (nic)\nCOM6 → (nic)\n"
         "COM7 → (nic)"},
        {"ports above 7, each offered a free number in turn", Defaults(), usb,
         "COM1 → (nic)\nCOM2 → (nic)\nCOM3 → COM3: USB Serial Port (FTDI), PICAXE kabel\n"
         "COM4 → (nic)\nCOM5 → (nic)\nCOM6 → (nic)\nCOM7 → (nic)\n"
         "Další porty: COM12 – USB-SERIAL CH340 (nastavte RS232_COM1=COM12); "
         "COM13 (nastavte RS232_COM2=COM13)"},
        {"numbers set by the user: present, missing, and a value that names no port", chosen, usb,
         "COM1 → COM3: USB Serial Port (FTDI), PICAXE kabel\nCOM2 → (nic)\n"
         "COM3 → COM3: USB Serial Port (FTDI), PICAXE kabel\nCOM4 → COM20 (není připojen)\n"
         "COM5 → RS232_COM5=ttyUSB0 neoznačuje žádný port\nCOM6 → /dev/pts/3\nCOM7 → (nic)\n"
         "Další porty: COM12 – USB-SERIAL CH340 (nastavte RS232_COM2=COM12); "
         "COM13 (nastavte RS232_COM4=COM13)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortOverview(c.choices, c.present), c.text) << c.what;
    }
}

// The third field of a present port is the program holding it, joined to the description with a
// comma, or alone after the colon when the description is empty.
TEST(PortOverview, APortHeldElsewhereSaysByWhom) {
    std::vector<PortChoice> choices = {{"/dev/ttyUSB0", false, {}}, {"/dev/ttyACM0", false, {}}};
    const std::vector<PresentPort> present = {
        {"/dev/ttyUSB0", "FT232R USB UART, sériové číslo A50285BI", "screen"},
        {"/dev/ttyACM0", "", "minicom"},
    };
    EXPECT_EQ(PortOverview(choices, present),
              "COM1 → /dev/ttyUSB0: FT232R USB UART, sériové číslo A50285BI, používá ho program "
              "screen\nCOM2 → /dev/ttyACM0: používá ho program minicom");
}

// With every number taken, a further port is listed without a number to set.
TEST(PortOverview, NoSuggestionWhenEveryNumberOpensAPort) {
    std::vector<PortChoice> choices;
    std::vector<PresentPort> present;
    // Nine present ports, the first seven taken by the seven numbers, so ttyUSB7 and ttyUSB8 are
    // listed with no number offered.
    for (int n = 0; n < 9; ++n) {
        const std::string device = "/dev/ttyUSB" + std::to_string(n);
        present.push_back({device, "", ""});
        if (n < 7) {
            choices.push_back({device, false, {}});
        }
    }
    const std::string text = PortOverview(choices, present);
    EXPECT_NE(text.find("\nDalší porty: /dev/ttyUSB7; /dev/ttyUSB8"), std::string::npos) << text;
    EXPECT_EQ(text.find("nastavte"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvel::serial

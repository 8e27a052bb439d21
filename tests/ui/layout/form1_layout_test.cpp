#include "form1_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "caption_fit.h"

namespace korvel::ui::layout {
namespace {

struct Expected {
    const char* name;
    ControlKind kind;
    const char* text;
    TwipsRect rect;
    const char* face;
    double points;
    std::vector<std::string> items;
    int tabIndex;
};

// The window as it is drawn, control by control, in the order the windows create them.
const std::vector<Expected>& Drawn() {
    using K = ControlKind;
    static const std::vector<Expected> rows{
        {"Frame1", K::kFrame, "", {120, 0, 7455, 6375}, "", 0, {}, 0},
        {"Combo1",
         K::kComboBox,
         "1 COM1",
         {120, 360, 1215, 330},
         "Arial",
         8.25,
         {"1 COM1", "2 COM2", "3 COM3", "4 COM4"},
         10},
        {"Combo2",
         K::kComboBox,
         "1200",
         {120, 720, 1215, 330},
         "Arial",
         8.25,
         {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "115200"},
         9},
        {"Combo3",
         K::kComboBox,
         "0 no parity",
         {120, 1080, 1215, 330},
         "Arial",
         8.25,
         {"0 no", "1 odd", "2 even", "3 mark", "4 space"},
         8},
        {"Combo4",
         K::kComboBox,
         "8 bits ",
         {120, 1440, 1215, 330},
         "Arial",
         8.25,
         {"5 bits", "6 bits", "7 bits", "8 bits "},
         7},
        {"Combo5",
         K::kComboBox,
         "0 stop1",
         {120, 1800, 1215, 330},
         "Arial",
         8.25,
         {"0 stop1", "1 stop1.5", "2 stop2"},
         6},
        {"Combo6",
         K::kComboBox,
         "1 buffer",
         {120, 2160, 1215, 330},
         "Arial",
         8.25,
         {"1 buffer", "100 bufer", "10000 buf"},
         5},
        {"Label1", K::kLabel, "NOT OPEN", {360, 3600, 1095, 255}, "Arial", 8.25, {}, 13},
        {"Label2", K::kLabel, "Zápis do PICAXE", {1920, 480, 1215, 255}, "Arial", 8.25, {}, 11},
        {"Label5", K::kLabel, "Čtení z PICAXE", {3720, 480, 1095, 255}, "Arial", 8.25, {}, 12},
        {"Text1", K::kSendPane, "", {1920, 720, 1215, 4575}, "MS Sans Serif", 13.5, {}, 1},
        {"Text4", K::kReceivePane, "", {3600, 720, 3615, 4575}, "MS Sans Serif", 13.5, {}, 2},
        {"Command1", K::kPushButton, "Otevřít COM", {240, 2880, 1095, 375}, "Arial", 8.25, {}, 4},
        {"Command6",
         K::kPushButton,
         "ULOŽIT ČTENÍ Z PICAXE",
         {240, 4200, 1455, 735},
         "Arial",
         8.25,
         {},
         17},
        {"Command5", K::kPushButton, "Smazat vše", {240, 5400, 1095, 735}, "", 0, {}, 16},
        {"Command2", K::kPushButton, "Smazat zápis", {2040, 5520, 975, 615}, "Arial", 9, {}, 3},
        {"Command4", K::kPushButton, "Smazat čtení", {4200, 5520, 975, 615}, "Arial", 9, {}, 15},
        {"Command3",
         K::kPushButton,
         "Ukončit program",
         {6120, 5520, 1095, 615},
         "Arial",
         9.75,
         {},
         14},
    };
    return rows;
}

TEST(Form1Layout, EveryControlIsAsDrawn) {
    ASSERT_EQ(Controls().size(), Drawn().size());
    for (std::size_t i = 0; i < Drawn().size(); ++i) {
        const Expected& want = Drawn()[i];
        const ControlRow& got = Controls()[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.rect.left, want.rect.left);
        EXPECT_EQ(got.rect.top, want.rect.top);
        EXPECT_EQ(got.rect.width, want.rect.width);
        EXPECT_EQ(got.rect.height, want.rect.height);
        EXPECT_EQ(got.font.face, want.face);
        EXPECT_EQ(got.font.points, want.points);
        EXPECT_EQ(std::vector<std::string>(got.items.begin(), got.items.end()), want.items);
        EXPECT_EQ(got.tabIndex, want.tabIndex);
        EXPECT_EQ(&Row(got.role), &got);
    }
}

TEST(Form1Layout, WindowCaptionPlaceAndTimer) {
    const WindowLayout& window = Window();
    EXPECT_EQ(window.name, "Form1");
    EXPECT_EQ(window.caption, std::string(40, ' ') + "KORVEL ");
    EXPECT_EQ(window.clientWidth, 7665);
    EXPECT_EQ(window.clientHeight, 6495);
    EXPECT_EQ(window.clientLeft, 1860);
    EXPECT_EQ(window.clientTop, 1320);
    EXPECT_EQ(window.timerName, "Timer1");
    EXPECT_EQ(window.timerInterval.count(), 100);
}

TEST(Form1Layout, TabWalksTheControlsThatTakeFocus) {
    std::vector<std::string> walked;
    for (Control control : TabOrder()) {
        walked.emplace_back(Row(control).name);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"Text1", "Text4", "Command2", "Command1", "Combo6",
                                                "Combo5", "Combo4", "Combo3", "Combo2", "Combo1",
                                                "Command3", "Command4", "Command5", "Command6"}));
}

TEST(Form1Layout, TabIndexesAreDistinct) {
    std::set<int> seen;
    for (const ControlRow& row : Controls()) {
        EXPECT_TRUE(seen.insert(row.tabIndex).second) << row.name;
    }
}

TEST(Form1Layout, SettingBoxesInTheOrderOfAnOpen) {
    std::vector<std::string> names;
    names.reserve(kSettingCombos.size());
    for (Control control : kSettingCombos) {
        names.emplace_back(Row(control).name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Combo1", "Combo2", "Combo3", "Combo4", "Combo5",
                                               "Combo6"}));
}

// A reader names each control by its caption or by a name of its own: the six setting boxes by the
// setting, each pane by the caption above it, and the window without its title's leading blanks.
TEST(Form1Layout, EveryControlThatTakesFocusHasANameForAReader) {
    const std::vector<std::pair<Control, std::string>> named{
        {Control::kPortCombo, "Port"},
        {Control::kBaudCombo, "Přenosová rychlost"},
        {Control::kParityCombo, "Parita"},
        {Control::kDataBitsCombo, "Datové bity"},
        {Control::kStopBitsCombo, "Stop bity"},
        {Control::kBufferCombo, "Velikost vyrovnávací paměti"},
        {Control::kSendPane, std::string(Row(Control::kSendCaption).text)},
        {Control::kReceivePane, std::string(Row(Control::kReceiveCaption).text)},
    };
    for (const auto& [control, name] : named) {
        EXPECT_EQ(Row(control).accessibleName, name) << Row(control).name;
    }
    for (const ControlRow& row : Controls()) {
        if (TakesFocus(row.kind)) {
            EXPECT_FALSE(row.accessibleName.empty() && row.text.empty()) << row.name;
        }
    }
    EXPECT_EQ(Window().accessibleName, "KORVEL");
    EXPECT_NE(Window().caption.find(Window().accessibleName), std::string_view::npos);
}

TEST(Form1Layout, EveryControlFitsInsideTheFrameAndTheFrameInsideTheWindow) {
    const TwipsRect frame = Row(Control::kFrame).rect;
    EXPECT_LE(frame.left + frame.width, Window().clientWidth);
    EXPECT_LE(frame.top + frame.height, Window().clientHeight);
    for (const ControlRow& row : Controls().subspan(1)) {
        EXPECT_LE(row.rect.left + row.rect.width, frame.width) << row.name;
        EXPECT_LE(row.rect.top + row.rect.height, frame.height) << row.name;
    }
}

// A caption that fits keeps its size; one that does not shrinks a tenth at a time until it fits,
// never below a third.
TEST(CaptionFit, ShrinksOnlyWhatDoesNotFit) {
    struct Case {
        double size;
        double widest;  // the size at which the caption just fits
        double expected;
    };
    for (const Case& c :
         {Case{18, 20, 18}, Case{18, 18, 18}, Case{18, 16.5, 16.2},
          Case{18, 12, 18 * std::pow(0.9, 4)}, Case{18, 1, 18 * std::pow(0.9, 11)}}) {
        int asked = 0;
        const double size = FittingSize(c.size, [&](double s) {
            ++asked;
            return s <= c.widest + 1e-9;
        });
        EXPECT_NEAR(size, c.expected, 1e-9) << c.size << " fitting " << c.widest;
        EXPECT_LE(asked, 12);
    }
}

TEST(Form1Layout, TwipsAndPointsBecomePixelsAtTheWindowsResolution) {
    struct Case {
        int twips;
        int dpi;
        int pixels;
    };
    for (const Case& c : {Case{7665, 96, 511}, Case{6495, 96, 433}, Case{7665, 144, 767},
                          Case{15, 96, 1}, Case{1215, 120, 101}, Case{0, 144, 0}}) {
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
    }
    EXPECT_EQ(PointsToPixels(8.25, 96), 11);
    EXPECT_EQ(PointsToPixels(13.5, 96), 18);
    EXPECT_EQ(PointsToPixels(9.75, 144), 20);
}

}  // namespace
}  // namespace korvel::ui::layout

#include "form1_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caption_fit.h"

namespace korvel::ui::layout {
namespace {

// The object name's stem for each kind: the names tests and tools find the controls by.
std::string_view Stem(ControlKind kind) {
    switch (kind) {
        case ControlKind::kFrame:
            return "Frame";
        case ControlKind::kComboBox:
            return "Combo";
        case ControlKind::kPushButton:
            return "Command";
        case ControlKind::kLabel:
            return "Label";
        case ControlKind::kSendPane:
        case ControlKind::kReceivePane:
            return "Text";
    }
    return {};
}

TEST(Form1Layout, EachRowIsFoundByItsRoleAndNamedForItsKind) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < Controls().size(); ++i) {
        const ControlRow& row = Controls()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::size_t>(row.role), i) << "the table is in the order of Control";
        EXPECT_EQ(&Row(row.role), &row);
        EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
        EXPECT_EQ(row.name.substr(0, Stem(row.kind).size()), Stem(row.kind));
        EXPECT_EQ(row.items.empty(), row.kind != ControlKind::kComboBox);
    }
    EXPECT_EQ(Row(Control::kFrame).kind, ControlKind::kFrame);
    EXPECT_EQ(Row(Control::kSendPane).kind, ControlKind::kSendPane);
    EXPECT_EQ(Row(Control::kReceivePane).kind, ControlKind::kReceivePane);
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

// Every control has its own tab index, 0 up to one less than their number; Tab walks exactly the
// controls that take focus, in rising index.
TEST(Form1Layout, TabIndexesAreUniqueAndCompleteAndTabFollowsThem) {
    std::set<int> indexes;
    for (const ControlRow& row : Controls()) {
        EXPECT_TRUE(indexes.insert(row.tabIndex).second) << row.name;
    }
    EXPECT_EQ(indexes.size(), kControlCount);
    EXPECT_EQ(*indexes.begin(), 0);
    EXPECT_EQ(*indexes.rbegin(), static_cast<int>(kControlCount) - 1);

    std::vector<int> walked;
    std::set<Control> inOrder;
    for (Control control : TabOrder()) {
        EXPECT_TRUE(TakesFocus(Row(control).kind)) << Row(control).name;
        walked.push_back(Row(control).tabIndex);
        inOrder.insert(control);
    }
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    for (const ControlRow& row : Controls()) {
        EXPECT_EQ(inOrder.count(row.role) == 1, TakesFocus(row.kind)) << row.name;
    }
    EXPECT_EQ(TabOrder().front(), Control::kSendPane) << "the focus starts in the send pane";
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
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.left + frame.width, Window().clientWidth);
    EXPECT_LE(frame.top + frame.height, Window().clientHeight);
    for (const ControlRow& row : Controls().subspan(1)) {
        SCOPED_TRACE(row.name);
        EXPECT_GT(row.rect.width, 0);
        EXPECT_GT(row.rect.height, 0);
        EXPECT_GE(row.rect.left, 0);
        EXPECT_GE(row.rect.top, 0);
        EXPECT_LE(row.rect.left + row.rect.width, frame.width);
        EXPECT_LE(row.rect.top + row.rect.height, frame.height);
    }
}

// A click on a control that takes focus reaches that control: no two of them overlap.
TEST(Form1Layout, ControlsThatTakeFocusDoNotOverlap) {
    const auto overlap = [](const TwipsRect& a, const TwipsRect& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
               b.top < a.top + a.height;
    };
    const auto order = TabOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            EXPECT_FALSE(overlap(Row(order[i]).rect, Row(order[j]).rect))
                << Row(order[i]).name << " and " << Row(order[j]).name;
        }
    }
}

// At 96 dpi, the resolution the layout is drawn for, every place and size is a whole number of
// pixels (15 twips each), so both windows build exactly the drawn rectangles whatever they round.
TEST(Form1Layout, BothWindowsBuildTheDrawnRectanglesAt96Dpi) {
    for (const ControlRow& row : Controls()) {
        SCOPED_TRACE(row.name);
        const TwipsRect& t = row.rect;
        for (int value : {t.left, t.top, t.width, t.height}) {
            EXPECT_EQ(value % 15, 0) << value;
        }
        EXPECT_EQ(Pixels(t, 96), (PixelRect{t.left / 15, t.top / 15, t.width / 15, t.height / 15}));
    }
    const WindowLayout& window = Window();
    for (int value :
         {window.clientLeft, window.clientTop, window.clientWidth, window.clientHeight}) {
        EXPECT_EQ(value % 15, 0) << value;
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

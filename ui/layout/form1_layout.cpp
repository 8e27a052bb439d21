/*
 * Holds the window's layout as one constexpr table and the functions that read it. Window,
 * Controls and Row hand out the data. TabOrder derives the Tab sequence from the rows' tab
 * indices. The conversion helpers turn twips and points into pixels at a given resolution. A
 * compile-time check keeps each row at the index of its role, and Row depends on that to index the
 * table directly.
 */
#include "form1_layout.h"

#include <algorithm>
#include <cmath>

#include "port_connection.h"

namespace korvel::ui::layout {
namespace {

using namespace std::string_view_literals;

// The lists live for the whole run, so a row's items span can point at them. Their order is the
// order the drop-down shows.
constexpr std::array kPortItems{"1 COM1"sv, "2 COM2"sv, "3 COM3"sv, "4 COM4"sv};
constexpr std::array kBaudItems{"300"sv,  "600"sv,   "1200"sv,  "2400"sv,  "4800"sv,
                                "9600"sv, "19200"sv, "38400"sv, "115200"sv};
constexpr std::array kParityItems{"0 no"sv, "1 odd"sv, "2 even"sv, "3 mark"sv, "4 space"sv};
// The last item ends in a blank, as the box's starting text does.
constexpr std::array kDataBitsItems{"5 bits"sv, "6 bits"sv, "7 bits"sv, "8 bits "sv};
constexpr std::array kStopBitsItems{"0 stop1"sv, "1 stop1.5"sv, "2 stop2"sv};
constexpr std::array kBufferItems{"1 buffer"sv, "100 bufer"sv, "10000 buf"sv};

// Sizes are in points; at 96 dots per inch, PointsToPixels gives 11 pixels for 8.25, 12 for 9, 13
// for 9.75 and 18 for 13.5.
constexpr FontSetting kArial8{"Arial", 8.25};
constexpr FontSetting kArial9{"Arial", 9};
constexpr FontSetting kArial10{"Arial", 9.75};
constexpr FontSetting kPaneFont{"MS Sans Serif", 13.5};
// The empty face makes Form1 skip setFont, so the control keeps the window's font.
constexpr FontSetting kDefaultFont{};

using K = ControlKind;
using C = Control;

// Rects are in twips relative to the frame, except the frame's own; at 96 dots per inch the port
// box's {120, 360, 1215, 330} becomes 8, 24, 81, 22 pixels. The tab indices are all distinct, so
// sorting by them has no ties.
constexpr std::array<ControlRow, kControlCount> kControls{{
    {C::kFrame, "Frame1", K::kFrame, "", {120, 0, 7455, 6375}, kDefaultFont, {}, 0},
    {C::kPortCombo,
     "Combo1",
     K::kComboBox,
     "1 COM1",
     {120, 360, 1215, 330},
     kArial8,
     kPortItems,
     10,
     "Port"},
    {C::kBaudCombo,
     "Combo2",
     K::kComboBox,
     "1200",
     {120, 720, 1215, 330},
     kArial8,
     kBaudItems,
     9,
     "Přenosová rychlost"},
    // The starting text is none of the items.
    {C::kParityCombo,
     "Combo3",
     K::kComboBox,
     "0 no parity",
     {120, 1080, 1215, 330},
     kArial8,
     kParityItems,
     8,
     "Parita"},
    {C::kDataBitsCombo,
     "Combo4",
     K::kComboBox,
     "8 bits ",
     {120, 1440, 1215, 330},
     kArial8,
     kDataBitsItems,
     7,
     "Datové bity"},
    {C::kStopBitsCombo,
     "Combo5",
     K::kComboBox,
     "0 stop1",
     {120, 1800, 1215, 330},
     kArial8,
     kStopBitsItems,
     6,
     "Stop bity"},
    {C::kBufferCombo,
     "Combo6",
     K::kComboBox,
     "1 buffer",
     {120, 2160, 1215, 330},
     kArial8,
     kBufferItems,
     5,
     "Velikost vyrovnávací paměti"},
    {C::kStatusLabel,
     "Label1",
     K::kLabel,
     core::kStatusNotOpen,
     {360, 3600, 1095, 255},
     kArial8,
     {},
     13},
    {C::kSendCaption,
     "Label2",
     K::kLabel,
     "Zápis do PICAXE",
     {1920, 480, 1215, 255},
     kArial8,
     {},
     11},
    {C::kReceiveCaption,
     "Label5",
     K::kLabel,
     "Čtení z PICAXE",
     {3720, 480, 1095, 255},
     kArial8,
     {},
     12},
    {C::kSendPane,
     "Text1",
     K::kSendPane,
     "",
     {1920, 720, 1215, 4575},
     kPaneFont,
     {},
     1,
     "Zápis do PICAXE"},
    {C::kReceivePane,
     "Text4",
     K::kReceivePane,
     "",
     {3600, 720, 3615, 4575},
     kPaneFont,
     {},
     2,
     "Čtení z PICAXE"},
    {C::kOpenButton,
     "Command1",
     K::kPushButton,
     "Otevřít COM",
     {240, 2880, 1095, 375},
     kArial8,
     {},
     4},
    {C::kSaveButton,
     "Command6",
     K::kPushButton,
     "ULOŽIT ČTENÍ Z PICAXE",
     {240, 4200, 1455, 735},
     kArial8,
     {},
     17},
    // This one button keeps the window's default font.
    {C::kClearBothButton,
     "Command5",
     K::kPushButton,
     "Smazat vše",
     {240, 5400, 1095, 735},
     kDefaultFont,
     {},
     16},
    {C::kClearSendButton,
     "Command2",
     K::kPushButton,
     "Smazat zápis",
     {2040, 5520, 975, 615},
     kArial9,
     {},
     3},
    {C::kClearReceiveButton,
     "Command4",
     K::kPushButton,
     "Smazat čtení",
     {4200, 5520, 975, 615},
     kArial9,
     {},
     15},
    {C::kQuitButton,
     "Command3",
     K::kPushButton,
     "Ukončit program",
     {6120, 5520, 1095, 615},
     kArial10,
     {},
     14},
}};

// At 96 dots per inch the client area is 511 by 433 pixels, placed 124 pixels from the left and 88
// from the top, and the timer ticks every 100 ms.
constexpr WindowLayout kWindow{
    "Form1",  "                                        KORVEL ",
    7665,     6495,
    1860,     1320,
    "Timer1", std::chrono::milliseconds(100),
    "KORVEL",
};

// Returns false at the first row whose role does not match its position.
constexpr bool RowsFollowRoles() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (static_cast<std::size_t>(kControls[i].role) != i) {
            return false;
        }
    }
    return true;
}
// A row moved out of place breaks the build instead of making Row return the wrong control.
static_assert(RowsFollowRoles(), "the table's rows are in the order of Control");

}  // namespace

const WindowLayout& Window() {
    return kWindow;
}

std::span<const ControlRow, kControlCount> Controls() {
    return kControls;
}

// Direct indexing is valid only because the static_assert above holds.
const ControlRow& Row(Control control) {
    return kControls[static_cast<std::size_t>(control)];
}

// Combo boxes, buttons and both panes take focus; frames and labels do not.
bool TakesFocus(ControlKind kind) {
    return kind != ControlKind::kFrame && kind != ControlKind::kLabel;
}

// Rows are sorted as pointers so the table itself stays in role order. Traced through the table,
// the result is the send pane (1), receive pane (2), clear-send (3), open (4), then the combos
// from buffer (5) up to port (10), then quit (14), clear-receive (15), clear-both (16) and save
// (17). That is exactly 14 controls, filling the array.
std::array<Control, 14> TabOrder() {
    std::array<const ControlRow*, kControlCount> rows{};
    std::transform(kControls.begin(), kControls.end(), rows.begin(),
                   [](const ControlRow& row) { return &row; });
    std::sort(rows.begin(), rows.end(),
              [](const ControlRow* a, const ControlRow* b) { return a->tabIndex < b->tabIndex; });
    std::array<Control, 14> order{};
    std::size_t next = 0;
    for (const ControlRow* row : rows) {
        // The bound stops writing past the array if more rows ever take focus than it holds.
        if (TakesFocus(row->kind) && next < order.size()) {
            order[next++] = row->role;
        }
    }
    return order;
}

int TwipsToPixels(int twips, int dpi) {
    // The product is formed in double and rounded by lround, half away from zero: 1215 twips is 81
    // pixels at 96 dpi and 121.5, so 122, at 144 dpi.
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

PixelRect Pixels(const TwipsRect& rect, int dpi) {
    // Rounding each field alone means left plus width may differ by a pixel from the rounded right
    // edge.
    return {TwipsToPixels(rect.left, dpi), TwipsToPixels(rect.top, dpi),
            TwipsToPixels(rect.width, dpi), TwipsToPixels(rect.height, dpi)};
}

int PointsToPixels(double points, int dpi) {
    return static_cast<int>(std::lround(points * dpi / 72.0));
}

}  // namespace korvel::ui::layout

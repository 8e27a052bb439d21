#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

// The window's layout, written once. Every control of Form1 with its kind, object name, starting
// text, place and size in twips, font, list items and tab index is a row of one table, and both
// windows (Qt on Linux, Win32 on Windows) build their controls from it, so the two cannot drift
// apart. The table holds no toolkit type: it is plain data that each window turns into widgets,
// with twips and points turned into pixels at the window's resolution.
namespace korvel::ui::layout {

enum class ControlKind {
    kFrame,
    kComboBox,     // drop-down with an editable field and an unsorted list
    kPushButton,   // centred caption that wraps at blanks
    kLabel,        // left-aligned, no border, no automatic sizing
    kSendPane,     // editable multi-line text box, vertical scroll bar, lines wrap
    kReceivePane,  // locked multi-line text box, both scroll bars, lines do not wrap
};

// The controls by role. The table lists them in this order, which is also the order in which the
// windows create them: a later control lies on top of an earlier one where they overlap (the
// panes over the captions that reach into them).
enum class Control : std::size_t {
    kFrame,
    kPortCombo,
    kBaudCombo,
    kParityCombo,
    kDataBitsCombo,
    kStopBitsCombo,
    kBufferCombo,
    kStatusLabel,
    kSendCaption,
    kReceiveCaption,
    kSendPane,
    kReceivePane,
    kOpenButton,
    kSaveButton,
    kClearBothButton,
    kClearSendButton,
    kClearReceiveButton,
    kQuitButton,
};
inline constexpr std::size_t kControlCount = 18;

// A rectangle in twips (1440 to the inch, 15 to the pixel at 96 dots per inch). The frame's is in
// the window's client area; every other control's is in the frame.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A font by face and size in points, of normal weight, without bold, italic, underline or
// strike-out. An empty face means the window's default font.
struct FontSetting {
    std::string_view face;
    double points = 0;
};

// Every named font asks for the Central European character set, the one of the Windows-1250
// code page that the program's texts and received bytes are in.
inline constexpr int kCentralEuropeanCharset = 238;

struct ControlRow {
    Control role;
    std::string_view name;  // the object name, by which tests and tools find the control
    ControlKind kind;
    std::string_view text;  // UTF-8
    TwipsRect rect;
    FontSetting font;
    std::span<const std::string_view> items;  // a combo box's list, in order
    int tabIndex;
    // What a screen reader calls the control, where its text does not say (a combo box shows
    // only its value; a pane takes the name of the caption above it). Never shown.
    std::string_view accessibleName = {};
};

struct WindowLayout {
    std::string_view name;
    std::string_view caption;  // UTF-8; blanks push the title toward the middle of the title bar
    int clientWidth;           // twips
    int clientHeight;
    int clientLeft;  // twips from the left edge of the screen to the client area
    int clientTop;
    std::string_view timerName;
    std::chrono::milliseconds timerInterval;
    std::string_view accessibleName;  // the caption without the blanks a reader would read out
};

const WindowLayout& Window();

// The whole table, in the order of Control.
std::span<const ControlRow, kControlCount> Controls();
const ControlRow& Row(Control control);

// The six setting boxes in the order the port is opened with: port, baud rate, parity, data bits,
// stop bits, buffer size.
inline constexpr std::array<Control, 6> kSettingCombos{
    Control::kPortCombo,     Control::kBaudCombo,     Control::kParityCombo,
    Control::kDataBitsCombo, Control::kStopBitsCombo, Control::kBufferCombo,
};

// The captions above the panes, each with the pane it names: a reader announces the pane by its
// caption, through the link the toolkit has for a label and the control it labels.
struct CaptionOf {
    Control caption;
    Control labelled;
};
inline constexpr std::array<CaptionOf, 2> kPaneCaptions{{
    {Control::kSendCaption, Control::kSendPane},
    {Control::kReceiveCaption, Control::kReceivePane},
}};

// Frames and labels take no focus.
bool TakesFocus(ControlKind kind);

// The controls that take focus, in rising tab index: the order in which Tab walks them.
std::array<Control, 14> TabOrder();

// A length in twips (or a position) as pixels at `dpi` dots per inch, rounded to the nearest.
int TwipsToPixels(int twips, int dpi);

// A rectangle in pixels, as both windows place their controls.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// The rectangle at `dpi`, its place and its size each rounded on its own: how both windows place
// every control.
PixelRect Pixels(const TwipsRect& rect, int dpi);
// A font size in points as pixels at `dpi`, rounded to the nearest (for a font's cell height).
int PointsToPixels(double points, int dpi);

}  // namespace korvel::ui::layout

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Win32 window's texts between the system's UTF-16 calls and the terminal logic's
// Windows-1250 bytes. Plain C++, so the rules are tested on every system.
namespace korvel::ui {

// One Windows-1250 byte per character; a character the code page lacks (a lone surrogate or a
// pair among them) becomes one '?'.
std::string ToCp1250(std::u16string_view text);

// Every byte as its Windows-1250 character.
std::u16string FromCp1250(std::string_view bytes);

// The send pane's tail as the byte sender reads it: the last five characters of `end` in
// Windows-1250 bytes. `end` is the end of the pane's text (its line breaks are CR LF already),
// at least kSendTailUnits UTF-16 units of it when the text is that long: a pane's tail costs the
// same whatever the text's length.
inline constexpr std::size_t kSendTailUnits = 12;
std::string SendTail(std::u16string_view end);

// Received bytes as text for the clipboard and for WM_GETTEXT: Windows-1250 decoded, CR LF kept,
// and a byte 0 as the picture U+2400, since a NUL would end the text there.
std::u16string ReceivedText(std::string_view bytes);

// How the receive pane shows a byte: its Windows-1250 character, or for a control byte (and the
// code page's five unassigned bytes) a small box with its hex digits. A tab is blank space.
bool ShowsAsBox(std::uint8_t byte);
char16_t Glyph(std::uint8_t byte);

}  // namespace korvel::ui

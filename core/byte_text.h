#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_sender.h"
#include "display_store.h"

// Bytes as text, for both windows: the terminal logic holds one Windows-1250 byte per character,
// the windows show and copy UTF-16. Every byte becomes a character here and nowhere else; a
// window only wraps these in its own string type.
namespace korvel::core {

// The character a byte stands for. Every character of the code page lies in the Basic
// Multilingual Plane; the five bytes without one give the control code of their own number, so
// the byte survives a round trip through ToCp1250.
char16_t Cp1250Char(std::uint8_t byte);

// One byte per character; a character the code page lacks (a lone surrogate, or a pair as one
// character) becomes one '?'.
std::string ToCp1250(std::u16string_view text);

std::u16string FromCp1250(std::string_view bytes);
// The same into a buffer of at least bytes.size() units; returns the end of what it wrote.
char16_t* FromCp1250(std::string_view bytes, char16_t* out);

// How the receive pane shows a byte. Control codes and the code page's unassigned bytes have no
// glyph in the usual fonts: the pane draws them as a small box holding the byte's two hex digits.
// A tab is no such byte: it is blank space to the next tab stop.
bool ShowsAsBox(std::uint8_t byte);
// The character a byte is drawn and measured as: its Windows-1250 character, a blank for a tab,
// a control picture (U+2400 SYMBOL FOR NULL and on, U+2421 for DEL) for a control code and
// U+FFFD for an unassigned byte.
char16_t Glyph(std::uint8_t byte);

// How a line break of the display text reads in a copy: CR LF as on Windows, or LF alone.
enum class CopiedLineBreak { kCrLf, kLf };

// Bytes [begin, end) of the display text as the clipboard and a screen reader get them: every
// byte as its Windows-1250 character, each line break as `lineBreak`, and a NUL as its picture
// U+2400, since many programs would cut the text short at a NUL. A CR that is no line break's
// stays a CR. Writes at most end - begin units into `out` and returns the end of what it wrote;
// a selection of hundreds of megabytes is decoded run by run, with no copy of its bytes.
char16_t* CopiedText(const DisplayStore& store, std::size_t begin, std::size_t end,
                     CopiedLineBreak lineBreak, char16_t* out);
std::u16string CopiedText(const DisplayStore& store, std::size_t begin, std::size_t end,
                          CopiedLineBreak lineBreak);

// How many UTF-16 units at the end of the send pane's text a window hands to SendTail: enough
// for kSendTailLength characters of two units each, and a unit more.
inline constexpr std::size_t kSendTailUnits = 2 * kSendTailLength + 2;

// The send pane's tail as the byte sender reads it: the last kSendTailLength characters of `end`
// in Windows-1250 bytes. `end` is the end of the pane's text with its line breaks as the pane
// holds them (typed Enter is CR LF), at least kSendTailUnits units of it when the text is that
// long: a pane's tail costs the same whatever the text's length.
std::string SendTail(std::u16string_view end);

}  // namespace korvel::core

#pragma once

// The fonts and icons of a window, written from inside its program: a font handle means nothing
// in another process under Wine, so a test outside cannot read them.
namespace korvel::test {

// When KORVEL_FONT_REPORT names a file, writes there whether the window of class `windowClass`
// has its big and small icon ("icons 1 1"), then one control a line, the font of each of its
// children: control identifier, face, height, weight, character set, italic, underline,
// strike-out. Does nothing without the variable or the window.
void ReportFonts(const wchar_t* windowClass);

}  // namespace korvel::test

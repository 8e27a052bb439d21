#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "display_store.h"
#include "form1_layout.h"
#include "window_fonts.h"

// Windows' own controls for the kinds of the layout table, made and placed as the table says.
namespace korvel::ui {

// The control for one row of the table, a child of `parent` with the row's control identifier,
// its starting text and its list; not yet placed. The receive pane draws from `store`.
HWND CreateControl(const layout::ControlRow& row, HWND parent, HINSTANCE instance,
                   const core::DisplayStore& store);

// Places a drop-down combo box so that its field is exactly `rect`, and its list opens below.
void PlaceComboBox(HWND combo, const RECT& rect, UINT dpi);

// The stand-in faces of some systems run a little wider than the ones the layout was drawn for,
// and two captions would lose their last letters: a label grows to the right, into free space,
// until its text fits.
void FitLabel(HWND label);

// A push button's caption wraps at blanks (BS_MULTILINE); where it still does not fit the button
// (a word wider than the button with a large system font), the button gets its font smaller until
// the caption fits, made by `fonts` (caption_fit.h). A caption that fits keeps its font.
void FitButtonCaption(HWND button, WindowFonts& fonts);

// A control's whole text.
std::wstring WindowText(HWND window);

}  // namespace korvel::ui

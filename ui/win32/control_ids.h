#pragma once

#include <cstddef>

#include "form1_layout.h"

// The Win32 window's controls carry the layout table's row as their control identifier, so that
// tests and tools find each one (GetDlgItem) by its row, the way the Qt window's controls are
// found by object name. The identifiers keep clear of IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Escape.
namespace korvel::ui {

inline constexpr int kFirstControlId = 100;

constexpr int ControlId(layout::Control control) {
    return kFirstControlId + static_cast<int>(control);
}

// The window class of Form1 and of the receive pane, by which tests find them.
inline constexpr wchar_t kForm1Class[] = L"KorvelForm1";
inline constexpr wchar_t kFrameClass[] = L"KorvelFrame1";
inline constexpr wchar_t kReceivePaneClass[] = L"KorvelReceivePane";

}  // namespace korvel::ui

#pragma once

#include <QString>
#include <string>
#include <string_view>

// Conversions between the window's texts (QString) and the terminal logic's one byte per
// character in Windows-1250.
namespace korvel::ui {

// A character the code page lacks becomes '?'.
std::string ToCp1250(const QString& text);

QString FromCp1250(std::string_view bytes);

}  // namespace korvel::ui

#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between the window's texts (QString) and the terminal logic's one byte per
// character in Windows-1250. Every byte becomes a character here and nowhere else.
namespace korvel::ui {

// The character a byte stands for. The code page's five bytes without a character give the
// control code of their own number, so the byte survives a round trip through ToCp1250.
QChar Cp1250Char(std::uint8_t byte);

// A character the code page lacks becomes '?'.
std::string ToCp1250(const QString& text);

QString FromCp1250(std::string_view bytes);
// The same into a buffer of at least bytes.size() characters; returns the end of what it wrote.
QChar* FromCp1250(std::string_view bytes, QChar* out);

}  // namespace korvel::ui

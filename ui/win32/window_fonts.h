#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "form1_layout.h"

namespace korvel::ui {

// The fonts of the layout table at one DPI: each face and size once, of normal weight, in the
// Central European character set, with its size in points turned into pixels at that DPI; and
// the window's default font (the system's message font) for a control that names none. Owns
// the fonts and deletes them when it goes, so a new set is made before the old one is dropped.
class WindowFonts {
public:
    WindowFonts() = default;
    explicit WindowFonts(UINT dpi);
    ~WindowFonts();
    WindowFonts(WindowFonts&& other) noexcept;
    WindowFonts& operator=(WindowFonts&& other) noexcept;
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;

    HFONT For(const layout::FontSetting& setting) const;
    // `font` at `height` pixels (a LOGFONT height), made here and owned with the others.
    HFONT Resized(HFONT font, LONG height);

private:
    struct Entry {
        layout::FontSetting setting;
        HFONT font;
    };
    void Release();

    std::vector<Entry> fonts_;
    std::vector<HFONT> resized_;
    HFONT default_ = nullptr;
};

}  // namespace korvel::ui

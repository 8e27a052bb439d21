/*
 * Writes a tab-separated report of one window's icons and child-control fonts to the file named by
 * KORVEL_FONT_REPORT. ReportFonts finds the window by class, writes the icons line, then
 * EnumChildWindows calls ReportFont for each child, passing the open file through the LPARAM.
 */
#include "font_report_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace korvel::test {
namespace {

// Children without a font, or whose font GetObjectW cannot read, write no line; returning TRUE
// keeps the enumeration going.
BOOL CALLBACK ReportFont(HWND control, LPARAM file) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW info{};
    if (font != nullptr && GetObjectW(font, sizeof(info), &info) != 0) {
        // Each UTF-16 unit of the face name becomes at most three UTF-8 bytes.
        char face[LF_FACESIZE * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, info.lfFaceName, -1, face, sizeof(face), nullptr, nullptr);
        std::fprintf(reinterpret_cast<std::FILE*>(file), "%d\t%s\t%ld\t%ld\t%d\t%d\t%d\t%d\n",
                     GetDlgCtrlID(control), face, info.lfHeight, info.lfWeight, info.lfCharSet,
                     info.lfItalic, info.lfUnderline, info.lfStrikeOut);
    }
    return TRUE;
}

}  // namespace

void ReportFonts(const wchar_t* windowClass) {
    const char* path = std::getenv("KORVEL_FONT_REPORT");
    HWND form = FindWindowW(windowClass, nullptr);
    if (path == nullptr || form == nullptr) {
        return;
    }
    if (std::FILE* report = std::fopen(path, "wb")) {
        // Each flag is 1 when WM_GETICON returns a handle.
        std::fprintf(report, "icons\t%d\t%d\n", SendMessageW(form, WM_GETICON, ICON_BIG, 0) != 0,
                     SendMessageW(form, WM_GETICON, ICON_SMALL, 0) != 0);
        EnumChildWindows(form, ReportFont, reinterpret_cast<LPARAM>(report));
        std::fclose(report);
    }
}

}  // namespace korvel::test
